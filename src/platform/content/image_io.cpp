// PNG read/write through stb_image / stb_image_write, and a plain RIFF WAV reader.
// The stb implementations live in this file and nowhere else.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO_OVERRIDE
#define STB_IMAGE_WRITE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#endif
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/content/resources.h"
#include "platform/content/text_file.h"

namespace dg {

// Decodes from memory after reading the whole file. `out` is not touched unless decoding succeeds.
bool load_png(const std::string& path, Texture& out, std::string& error) {
    std::string bytes;
    if (!read_regular_file(path, bytes, error)) return false;
    int w = 0, h = 0, n = 0;
    // The final 4 asks for RGBA whatever the file holds, so the size below does not depend on `n`:
    // a 2 x 3 picture gives 24 bytes.
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          int(bytes.size()), &w, &h, &n, 4);
    if (!data) {
        const char* why = stbi_failure_reason();
        error = path + ": cannot read PNG (" + (why ? why : "unknown error") + ")";
        return false;
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    return true;
}

// `rgba` must hold width * height * 4 bytes with no padding between rows, as the stride passed
// below is width * 4.
bool save_png(const std::string& path, int width, int height, const uint8_t* rgba,
              std::string& error) {
    if (width <= 0 || height <= 0 || !rgba) {
        error = path + ": nothing to write (empty picture)";
        return false;
    }
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4)) {
        error = path + ": cannot write PNG";
        return false;
    }
    return true;
}

namespace {

// Built byte by byte, so neither alignment nor the host's byte order matters: 44 AC 00 00 gives
// 44100. The top byte is widened to unsigned first, because shifting it as an int could reach the
// sign bit.
uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

}  // namespace

// Reads PCM 8/16/24/32-bit integer or 32-bit float WAV files; channels are mixed down to mono.
bool load_wav(const std::string& path, SoundClip& out, std::string& error) {
    // Walks the chunks first and decodes afterwards, so the order of the fmt and data chunks does
    // not matter. Other chunks are skipped.
    std::string file;
    if (!read_regular_file(path, file, error)) return false;
    std::vector<uint8_t> b(file.begin(), file.end());
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        error = path + ": not a RIFF WAVE file";
        return false;
    }
    int format = 0, channels = 0, rate = 0, bits = 0;
    const uint8_t* data = nullptr;
    size_t data_size = 0;
    size_t pos = 12;
    // A chunk header takes 8 bytes; this condition also keeps the subtraction for `avail` from
    // wrapping below zero.
    while (pos + 8 <= b.size()) {
        const uint8_t* c = b.data() + pos;
        size_t size = le32(c + 4);
        size_t body = pos + 8;
        size_t avail = b.size() - body;
        // The fields read here end 16 bytes into the chunk's body, so both the stated size and the
        // bytes really present must reach that far.
        if (std::memcmp(c, "fmt ", 4) == 0 && size >= 16 && avail >= 16) {
            format = le16(c + 8);
            channels = le16(c + 10);
            rate = int(le32(c + 12));
            bits = le16(c + 22);
            // The real format code is in the first two bytes of the subformat field, 24 bytes into
            // the body.
            if (format == 0xFFFE && size >= 40 && avail >= 40) format = le16(c + 32);  // extensible
        } else if (std::memcmp(c, "data", 4) == 0) {
            data = b.data() + body;
            // A data chunk that claims more than the file holds is cut to what is there.
            data_size = std::min(size, avail);
        }
        // Chunks are padded to an even length: one at 12 with size 5 has its body at 20, and the
        // next chunk starts at 26.
        pos = body + size + (size & 1);
    }
    if (!data || channels <= 0 || rate <= 0) {
        error = path + ": WAVE file without fmt or data chunk";
        return false;
    }
    bool is_float = format == 3 && bits == 32;
    bool is_pcm = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    if (!is_float && !is_pcm) {
        error = path + ": unsupported WAVE encoding (format " + std::to_string(format) + ", " +
                std::to_string(bits) + " bits); PCM or 32-bit float expected";
        return false;
    }
    size_t bytes = size_t(bits / 8);
    // Rounds down, so an incomplete last frame is dropped: 10 bytes of 16-bit stereo make 2
    // frames.
    size_t frames = data_size / (bytes * size_t(channels));
    out.sample_rate = rate;
    out.samples.assign(frames, 0.0f);
    for (size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (int ch = 0; ch < channels; ++ch) {
            const uint8_t* s = data + (i * size_t(channels) + size_t(ch)) * bytes;
            float v = 0;
            if (is_float) {
                std::memcpy(&v, s, 4);
            } else if (bits == 8) {
                // 8-bit samples are unsigned with silence at 128, so 0 becomes -1 and 255 about
                // 0.992.
                v = (float(s[0]) - 128.0f) / 128.0f;
            } else if (bits == 16) {
                v = float(int16_t(le16(s))) / 32768.0f;
            } else if (bits == 24) {
                // The three bytes go into the upper part of the word so that their sign bit lands
                // on bit 31, and the 32-bit scale then fits: 00 00 80 gives -1.
                int32_t x = int32_t((uint32_t(s[0]) << 8) | (uint32_t(s[1]) << 16) | (uint32_t(s[2]) << 24));
                v = float(x) / 2147483648.0f;
            } else {
                v = float(int32_t(le32(s))) / 2147483648.0f;
            }
            sum += v;
        }
        float m = sum / float(channels);
        // Integer samples are already in range after averaging; float files may hold values beyond
        // it.
        out.samples[i] = m < -1.0f ? -1.0f : (m > 1.0f ? 1.0f : m);
    }
    return true;
}

}  // namespace dg
