#include "app/shell.hpp"
#include "logging/logging.hpp"

int main(int argc, char** argv) {
    glimgate::logging::install_logging();
    glimgate::prefer_cairo_renderer_without_gpu();
    return glimgate::run_application(argc, argv);
}
