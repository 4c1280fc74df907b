// JPEG wallpapers decoded by libjpeg: the size each is decoded at, colour spaces GdkPixbuf
// showed before, and damaged files failing as values.
#include "scenery/jpeg_decoder.hpp"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

using glimgate::decode_jpeg;
using glimgate::PixelSize;

namespace {

struct Rgb {
    int r, g, b;
};

// A JPEG of one colour, stored as RGB, grayscale or Adobe's inverted CMYK.
std::vector<unsigned char> encode(int width, int height, J_COLOR_SPACE space, std::vector<unsigned char> pixel,
                                  bool progressive = false) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager has to be in place before jpeg_create_compress, which may already report
    // through it. The standard one ends the process on a fatal error, which is acceptable for
    // input the test makes itself.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output and updates buffer and size when compression finishes; the
    // caller then owns the memory.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = static_cast<int>(pixel.size());
    info.in_color_space = space;
    // The defaults depend on in_color_space, so that is set first; quality and progression adjust
    // the defaults and so come after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row;
    // One row of repeated pixels serves for the whole picture, since each scanline is the same;
    // next_scanline is advanced by the library.
    for (int x = 0; x < width; ++x) row.insert(row.end(), pixel.begin(), pixel.end());
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // Destroying the compressor does not release the output buffer, so it is copied into the
    // vector and then freed separately.
    jpeg_destroy_compress(&info);
    std::vector<unsigned char> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// Reads the middle pixel. The image must be non-null and in a 32-bit format such as RGB24, so
// callers assert on the pointer first.
Rgb centre(const Cairo::RefPtr<Cairo::ImageSurface>& image) {
    image->flush();
    // Rows are stride bytes apart, which may exceed width * 4, so the row is found in bytes and
    // only then read as 32-bit pixels.
    const auto* row = image->get_data() + static_cast<std::ptrdiff_t>(image->get_height() / 2) * image->get_stride();
    const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(row)[image->get_width() / 2];
    // Cairo packs a pixel as a native-endian number with red above green above blue: 0x2878C8
    // gives 40, 120, 200.
    return {static_cast<int>(pixel >> 16 & 0xFF), static_cast<int>(pixel >> 8 & 0xFF), static_cast<int>(pixel & 0xFF)};
}

// A decoding error is recorded as a test failure with its text, and the empty pointer returned
// then stops the caller at its ASSERT_TRUE.
Cairo::RefPtr<Cairo::ImageSurface> decoded(const std::vector<unsigned char>& bytes, PixelSize target,
                                           bool ken_burns = false) {
    auto result = decode_jpeg(bytes, target, ken_burns);
    if (auto* error = std::get_if<std::string>(&result)) ADD_FAILURE() << *error;
    auto* image = std::get_if<Cairo::RefPtr<Cairo::ImageSurface>>(&result);
    return image ? *image : Cairo::RefPtr<Cairo::ImageSurface>();
}

}  // namespace

TEST(JpegDecoder, DecodesAtTheSizeThatCoversTheTarget) {
    struct Case {
        const char* name;
        PixelSize stored;
        PixelSize target;
        bool ken_burns;
        PixelSize expected;
    };
    // libjpeg scales in eighths: 160 of 640 is exactly two eighths, but 200 lies between two (160)
    // and three (240), so a further resize is needed to hit it. With motion the target grows by
    // 1.06 and is rounded up: 320 becomes 339.2, then 340, and 180 becomes 190.8, then 191.
    const Case cases[] = {
        {"quarter, an exact eighth step", {640, 480}, {160, 120}, false, {160, 120}},
        {"between eighth steps", {640, 480}, {200, 150}, false, {200, 150}},
        {"with the motion's margin", {640, 360}, {320, 180}, true, {340, 191}},
        {"smaller than the target keeps its size", {64, 48}, {1920, 1080}, false, {64, 48}},
        {"no target keeps its size", {96, 64}, {0, 0}, false, {96, 64}},
        {"device pixels of a scale-2 screen", {800, 600}, {400, 300}, false, {400, 300}},
    };
    for (const auto& c : cases) {
        const auto image =
            decoded(encode(c.stored.width, c.stored.height, JCS_RGB, {40, 120, 200}), c.target, c.ken_burns);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->get_width(), c.expected.width) << c.name;
        EXPECT_EQ(image->get_height(), c.expected.height) << c.name;
        EXPECT_EQ(image->get_format(), Cairo::Surface::Format::RGB24) << c.name;
        const Rgb colour = centre(image);
        // JPEG is lossy even at quality 95, so colours are compared with a small tolerance while
        // sizes must match exactly.
        EXPECT_NEAR(colour.r, 40, 4) << c.name;
        EXPECT_NEAR(colour.g, 120, 4) << c.name;
        EXPECT_NEAR(colour.b, 200, 4) << c.name;
    }
}

TEST(JpegDecoder, ChoosesTheFewestEighthsThatStillCover) {
    using glimgate::jpeg_eighths_covering;
    using glimgate::jpeg_scaled_size;
    struct Case {
        PixelSize image;
        PixelSize wanted;
        int eighths;
    };
    // For the first case four eighths of 3840 is 1920, short of 2036, so five are needed, giving
    // 2400x1350. For the 12000x8000 picture one eighth gives 1500, too narrow, and two give
    // 3000x2000.
    const Case cases[] = {
        {{3840, 2160}, {2036, 1145}, 5},  // a 4K picture for a 1080p screen with motion
        {{3840, 2160}, {1920, 1080}, 4},
        {{12000, 8000}, {2036, 1358}, 2},
        {{1920, 1080}, {1920, 1080}, 8},
        {{1920, 1080}, {1921, 1080}, 8},  // the whole picture even when it does not cover
        {{100, 100}, {1, 1}, 1},
        {{9, 9}, {2, 2}, 1},  // libjpeg rounds up: one eighth of 9 is 2
    };
    for (const auto& c : cases) {
        const int eighths = jpeg_eighths_covering(c.image, c.wanted);
        const PixelSize size = jpeg_scaled_size(c.image, eighths);
        // Capping the wanted side at the picture's own covers requests larger than the picture:
        // for 1921 wanted of 1920, the full 1920 is enough.
        EXPECT_GE(size.width, std::min(c.wanted.width, c.image.width));
        EXPECT_GE(size.height, std::min(c.wanted.height, c.image.height));
        // One step fewer must fail to cover, which proves the choice minimal. One eighth has no
        // smaller step, and eight is also the answer when nothing covers.
        if (eighths > 1 && eighths < 8) {
            const PixelSize smaller = jpeg_scaled_size(c.image, eighths - 1);
            EXPECT_TRUE(smaller.width < c.wanted.width || smaller.height < c.wanted.height);
        }
        EXPECT_EQ(eighths, c.eighths) << c.image.width << "x" << c.image.height;
    }
}

TEST(JpegDecoder, GrayscaleCmykAndProgressiveFilesShowTheirColour) {
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
        Rgb expected;
    };
    // In inverted CMYK 255 means no ink, so each colour channel comes out as ink value times black
    // value over 255: 255 * 128 / 255 = 128 for the gray case, and 0 for green and blue in the red
    // one.
    const Case cases[] = {
        {"grayscale", encode(48, 32, JCS_GRAYSCALE, {90}), {90, 90, 90}},
        // Inverted, as Photoshop and ImageMagick write it: full magenta and yellow ink, no black: red.
        {"CMYK", encode(48, 32, JCS_CMYK, {255, 0, 0, 255}), {255, 0, 0}},
        {"CMYK with black", encode(48, 32, JCS_CMYK, {255, 255, 255, 128}), {128, 128, 128}},
        {"progressive", encode(48, 32, JCS_RGB, {200, 30, 60}, true), {200, 30, 60}},
    };
    for (const auto& c : cases) {
        // The target is exactly half of 48x32, so these colour spaces are also decoded through
        // libjpeg's own scaling.
        const auto image = decoded(c.bytes, {24, 16});
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(image->get_width(), 24) << c.name;
        const Rgb colour = centre(image);
        EXPECT_NEAR(colour.r, c.expected.r, 6) << c.name;
        EXPECT_NEAR(colour.g, c.expected.g, 6) << c.name;
        EXPECT_NEAR(colour.b, c.expected.b, 6) << c.name;
    }
}

TEST(JpegDecoder, DamagedFilesFailAsValues) {
    const auto whole = encode(256, 256, JCS_RGB, {10, 200, 30});
    std::vector<unsigned char> garbled = whole;
    // Bytes 0 and 1, the start marker, stay intact so that the file still looks like a JPEG at
    // first; the rest becomes a fixed pattern, the same on each run.
    for (std::size_t i = 2; i < garbled.size(); ++i) garbled[i] = static_cast<unsigned char>(i * 37);
    struct Case {
        const char* name;
        std::vector<unsigned char> bytes;
    };
    // libjpeg by itself treats data that ends early as a warning and fills in the rest of the
    // picture, so the first case checks that decode_jpeg reports it as an error instead.
    const Case cases[] = {
        {"truncated in the picture data", {whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)}},
        {"truncated in the header", {whole.begin(), whole.begin() + 40}},
        {"only the start marker", {0xFF, 0xD8, 0xFF}},
        {"garbled after the start marker", garbled},
        {"not a JPEG", {'G', 'I', 'F', '8', '9', 'a'}},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        // libjpeg's standard handler would exit the process on a fatal error; reaching the next
        // line shows that the failure came back as a value.
        const auto result = decode_jpeg(c.bytes, {128, 128}, false);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.name;
        EXPECT_FALSE(std::get<std::string>(result).empty()) << c.name;
    }
}
