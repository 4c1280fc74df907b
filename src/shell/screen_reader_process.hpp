#pragma once
// The screen reader as the greeter's own child: started with the greeter's environment, so that
// it reads this display over this accessibility bus, and stopped when turned off or when the
// greeter goes.

#include <gio/gio.h>

#include <memory>
#include <string>

namespace glimgate {

class ScreenReaderProcess {
public:
    explicit ScreenReaderProcess(std::string program);
    ~ScreenReaderProcess();
    ScreenReaderProcess(const ScreenReaderProcess&) = delete;
    ScreenReaderProcess& operator=(const ScreenReaderProcess&) = delete;

    // Starts it unless it runs, or stops it; a failure to start is logged and leaves it off.
    void run(bool on);

private:
    void stop();

    struct Unref {
        void operator()(GSubprocess* child) const { g_object_unref(child); }
    };

    std::string program_;
    std::unique_ptr<GSubprocess, Unref> child_;
};

}  // namespace glimgate
