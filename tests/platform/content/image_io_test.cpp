// PNG round trip and the RIFF WAV reader (content/image_io.cpp).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/content/resources.h"

namespace dg {
namespace {

std::string temp(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

// Low byte first, the order RIFF uses: 22050 is 0x5622 and becomes 22 56 00 00.
void put32(std::vector<uint8_t>& b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); }
void put16(std::vector<uint8_t>& b, uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }

// Builds a whole WAV file in memory, writes it to the temp folder and returns its path. Removing
// the file is left to the caller. In the tests below format 1 is integer PCM and format 3 is
// float.
std::string write_wav(const char* name, uint16_t format, uint16_t channels, uint16_t bits,
                      const std::vector<uint8_t>& data) {
    std::vector<uint8_t> b;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts what follows the size field itself: "WAVE" (4), the fmt chunk (8 + 16),
    // the LIST chunk (8 + 6) and the data header (8) with its bytes. For 8 bytes of data that is
    // 58.
    put32(b, uint32_t(4 + 8 + 16 + 8 + 6 + 8 + data.size()));
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16);
    put16(b, format);
    put16(b, channels);
    put32(b, 22050);
    // Bytes per second, then bytes per frame: 16-bit stereo gives 88200 and 4.
    put32(b, 22050u * channels * bits / 8);
    put16(b, uint16_t(channels * bits / 8));
    put16(b, bits);
    b.insert(b.end(), {'L', 'I', 'S', 'T'});  // an unknown chunk to skip
    // The size is even, so no padding byte is needed before the data chunk. The reader has to use
    // this size to step over the chunk.
    put32(b, 6);
    b.insert(b.end(), 6, 0);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    std::string path = temp(name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    return path;
}

TEST(ImageIoTest, PngRoundTripKeepsPixelsTopToBottom) {
    // The four pixels differ, so swapped rows, columns or channels would show. The alphas below
    // 255 would also show colours being multiplied by alpha on the way.
    const uint8_t px[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 9, 8, 7, 6};  // 2 x 2
    std::string path = temp("dg_io_test.png"), error;
    ASSERT_TRUE(save_png(path, 2, 2, px, error)) << error;
    Texture t;
    ASSERT_TRUE(load_png(path, t, error)) << error;
    EXPECT_EQ(t.width, 2);
    EXPECT_EQ(t.height, 2);
    EXPECT_EQ(0, std::memcmp(t.rgba.data(), px, sizeof px));
    std::filesystem::remove(path);
}

TEST(ImageIoTest, BadFilesAreErrorsNamingThePath) {
    Texture t;
    SoundClip s;
    std::string error;
    EXPECT_FALSE(load_png("/nonexistent/x.png", t, error));
    EXPECT_NE(error.find("/nonexistent/x.png"), std::string::npos);
    std::string junk = temp("dg_io_junk.wav");
    std::ofstream(junk) << "not a wave file at all";
    EXPECT_FALSE(load_wav(junk, s, error));
    EXPECT_NE(error.find("RIFF"), std::string::npos);
    std::filesystem::remove(junk);
}

TEST(ImageIoTest, WavPcm16StereoIsMixedToMono) {
    std::vector<uint8_t> d;
    // Two stereo frames. A sample is divided by 32768 and the two channels are averaged: (0.5 +
    // 0.5) / 2 = 0.5 and (-1 + 0) / 2 = -0.5.
    for (int16_t v : {int16_t(16384), int16_t(16384), int16_t(-32768), int16_t(0)}) put16(d, uint16_t(v));
    std::string path = write_wav("dg_io_16.wav", 1, 2, 16, d), error;
    SoundClip s;
    ASSERT_TRUE(load_wav(path, s, error)) << error;
    EXPECT_EQ(s.sample_rate, 22050);
    ASSERT_EQ(s.samples.size(), 2u);
    EXPECT_FLOAT_EQ(s.samples[0], 0.5f);
    EXPECT_FLOAT_EQ(s.samples[1], -0.5f);
    std::filesystem::remove(path);
}

TEST(ImageIoTest, WavFloat32Mono) {
    std::vector<uint8_t> d(8);
    float v[2] = {0.25f, -1.0f};
    std::memcpy(d.data(), v, 8);
    std::string path = write_wav("dg_io_f.wav", 3, 1, 32, d), error;
    SoundClip s;
    ASSERT_TRUE(load_wav(path, s, error)) << error;
    ASSERT_EQ(s.samples.size(), 2u);
    EXPECT_FLOAT_EQ(s.samples[0], 0.25f);
    EXPECT_FLOAT_EQ(s.samples[1], -1.0f);
    // The length is in seconds, samples divided by rate, so two samples last about 0.00009 s.
    EXPECT_NEAR(s.length(), 2.0f / 22050, 1e-9);
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace dg
