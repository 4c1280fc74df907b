#include "scenery/jpeg_decoder.hpp"

#include <cairomm/context.h>
#include <cairomm/pattern.h>
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE

namespace glimgate {

namespace {

// Cairo's RGB24 is a native-endian 0x00RRGGBB word.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr J_COLOR_SPACE cairo_order = JCS_EXT_BGRX;
#else
constexpr J_COLOR_SPACE cairo_order = JCS_EXT_XRGB;
#endif

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back
// to the decode with the message. Everything that jump crosses is libjpeg's C code.
struct Trap {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void leave_with_error(j_common_ptr info) {
    auto* trap = reinterpret_cast<Trap*>(info->err);
    info->err->format_message(info, trap->message);
    std::longjmp(trap->jump, 1);
}

// On a premature end libjpeg only warns and fills the missing rows with grey; a wallpaper
// half grey is a damaged file. Other warnings (stray bytes before a marker) leave a picture
// that still shows as it should.
void on_message(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) leave_with_error(info);
}

// Photoshop writes CMYK JPEGs inverted (255 = no ink); GdkPixbuf reads every CMYK file that way too.
void inverted_cmyk_to_cairo(const unsigned char* cmyk, unsigned char* out, unsigned width) {
    auto* pixels = reinterpret_cast<std::uint32_t*>(out);
    for (unsigned x = 0; x < width; ++x, cmyk += 4) {
        const unsigned k = cmyk[3];
        const std::uint32_t r = cmyk[0] * k / 255, g = cmyk[1] * k / 255, b = cmyk[2] * k / 255;
        pixels[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
}

// Plain C state only, kept outside the frames that call setjmp so a jump leaves it intact.
struct Decoding {
    jpeg_decompress_struct info;
    Trap trap;
    bool cmyk;
};

// Reads the header and starts decoding at the fewest eighths that still cover `wanted(stored
// size)`; false with the message set (and the decompressor destroyed) when the file is bad.
bool start_decoding(Decoding& state, std::span<const unsigned char> bytes, PixelSize target, bool ken_burns,
                    PixelSize& wanted) {
    jpeg_decompress_struct& info = state.info;
    info.err = jpeg_std_error(&state.trap.manager);
    state.trap.manager.error_exit = leave_with_error;
    state.trap.manager.emit_message = on_message;
    jpeg_create_decompress(&info);
    if (setjmp(state.trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_mem_src(&info, bytes.data(), bytes.size());
    jpeg_read_header(&info, TRUE);
    const PixelSize stored{static_cast<int>(info.image_width), static_cast<int>(info.image_height)};
    wanted = decode_size(stored, target, ken_burns);
    int eighths = jpeg_eighths_covering(stored, wanted);
    while (eighths > 1
           && (jpeg_scaled_size(stored, eighths).width > largest_surface_side
               || jpeg_scaled_size(stored, eighths).height > largest_surface_side))
        --eighths;
    info.scale_num = static_cast<unsigned>(eighths);
    info.scale_denom = 8;
    state.cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = state.cmyk ? JCS_CMYK : cairo_order;
    jpeg_start_decompress(&info);
    return true;
}

// Decodes every row into `pixels` (Cairo RGB24 rows of `stride` bytes) and destroys the
// decompressor either way; false with the message set when the data is bad.
bool finish_decoding(Decoding& state, unsigned char* pixels, int stride) {
    jpeg_decompress_struct& info = state.info;
    if (setjmp(state.trap.jump) != 0) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Freed with the decompressor, whichever way it ends.
    JSAMPARRAY cmyk_row = state.cmyk ? (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                                 info.output_width * 4, 1)
                                     : nullptr;
    while (info.output_scanline < info.output_height) {
        unsigned char* row = pixels + static_cast<std::ptrdiff_t>(info.output_scanline) * stride;
        JSAMPROW into = state.cmyk ? cmyk_row[0] : row;
        if (jpeg_read_scanlines(&info, &into, 1) != 1) {
            std::snprintf(state.trap.message, sizeof state.trap.message, "no data for row %u", info.output_scanline);
            jpeg_destroy_decompress(&info);
            return false;
        }
        if (state.cmyk) inverted_cmyk_to_cairo(cmyk_row[0], row, info.output_width);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// libjpeg's eighth steps land near the wanted size, not on it; the rest is one filtered
// pass here so the GTK thread never scales the picture again.
Cairo::RefPtr<Cairo::ImageSurface> resized(const Cairo::RefPtr<Cairo::ImageSurface>& picture, PixelSize size) {
    if (picture->get_width() == size.width && picture->get_height() == size.height) return picture;
    auto result = Cairo::ImageSurface::create(Cairo::Surface::Format::RGB24, size.width, size.height);
    auto cr = Cairo::Context::create(result);
    cr->scale(static_cast<double>(size.width) / picture->get_width(),
              static_cast<double>(size.height) / picture->get_height());
    auto pattern = Cairo::SurfacePattern::create(picture);
    pattern->set_filter(Cairo::SurfacePattern::Filter::GOOD);
    pattern->set_extend(Cairo::Pattern::Extend::PAD);  // no dark fringe at the edges
    cr->set_source(pattern);
    cr->paint();
    return result;
}

}  // namespace

bool looks_like_jpeg(std::span<const unsigned char> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::variant<Cairo::RefPtr<Cairo::ImageSurface>, std::string> decode_jpeg(std::span<const unsigned char> bytes,
                                                                          PixelSize target, bool ken_burns) {
    if (!looks_like_jpeg(bytes)) return std::string("not a JPEG file");
    Decoding state{};
    PixelSize wanted{};
    if (!start_decoding(state, bytes, target, ken_burns, wanted)) return std::string(state.trap.message);
    Cairo::RefPtr<Cairo::ImageSurface> picture;
    try {
        picture = Cairo::ImageSurface::create(Cairo::Surface::Format::RGB24, static_cast<int>(state.info.output_width),
                                              static_cast<int>(state.info.output_height));
        picture->flush();
    } catch (const std::exception& error) {
        jpeg_destroy_decompress(&state.info);
        return std::string("cannot make the picture: ") + error.what();
    }
    if (!finish_decoding(state, picture->get_data(), picture->get_stride())) return std::string(state.trap.message);
    picture->mark_dirty();
    try {
        return resized(picture, wanted);
    } catch (const std::exception& error) {
        return std::string("cannot resize the picture: ") + error.what();
    }
}

}  // namespace glimgate
