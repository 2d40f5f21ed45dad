// Files under the content folder that replace generated pictures and sounds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/content/resources.h"
#include "support/test_world.h"

using namespace dg;

TEST(ResourceOverrides, AFileThatCannotBeReadIsSaidOnceAndTheGeneratedOneIsUsed) {
    const std::string dir = dg::test::temp_dir("overrides");
    std::filesystem::create_directories(dir + "/textures");
    std::filesystem::create_directories(dir + "/sounds");
    // The files exist but hold plain text, so the failure comes from decoding, not from a missing
    // file. Each temporary stream closes at the end of its statement, so the text is on disk
    // before it is read.
    std::ofstream(dir + "/textures/broken.png") << "not a picture";
    std::ofstream(dir + "/sounds/broken.wav") << "not a sound";
    const uint8_t red[4] = {255, 0, 0, 255};
    std::string err;
    ASSERT_TRUE(save_png(dir + "/textures/good.png", 1, 1, red, err)) << err;

    Resources r;
    r.set_content_dir(dir);
    std::vector<std::string> said;
    r.set_notice_sink([&](const std::string& line) { said.push_back(line); });
    auto picture = [] {
        Texture t;
        t.width = t.height = 2;
        // 2 x 2 pixels of four bytes. The width tells the sources apart: 2 is the generated
        // picture, 1 is good.png.
        t.rgba.assign(16, 7);
        return t;
    };
    r.add_texture_maker("broken", picture);
    r.add_texture_maker("good", picture);
    r.add_sound_maker("broken", [] {
        SoundClip s;
        s.samples.assign(10, 0.5f);
        return s;
    });

    const Texture* broken = r.texture("broken");
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->width, 2) << "the generated picture stands in";
    EXPECT_EQ(r.texture("broken"), broken);
    const SoundClip* sound = r.sound("broken");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->samples.size(), 10u);
    EXPECT_EQ(r.texture("good")->width, 1) << "a readable file replaces the generated picture";

    ASSERT_EQ(said.size(), 2u) << "one line for each unreadable file, however often it is asked for";
    // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
    // The texture line is first because the texture was asked for first.
    EXPECT_EQ(said[0].rfind(dir + "/textures/broken.png: ", 0), 0u) << said[0];
    EXPECT_NE(said[0].find("the generated picture is used instead"), std::string::npos) << said[0];
    EXPECT_EQ(said[1].rfind(dir + "/sounds/broken.wav: ", 0), 0u) << said[1];
    EXPECT_NE(said[1].find("the generated sound is used instead"), std::string::npos) << said[1];
}

namespace {
int g_checks = 0;  // how often the check below ran
std::string needs_level(const nlohmann::json& doc) {
    ++g_checks;
    // A document with a level passes. One without it is refused, which the caller sees as null
    // from checked_document.
    return doc.contains("level") ? "" : "no level";
}
}  // namespace

TEST(CheckedDocuments, AreCheckedOncePerReadAndAgainWhenReadAnew) {
    Resources r;
    r.set_content_dir(dg::test::temp_dir("checked_documents"));
    // The counter is global, so it is reset here; the totals below are running sums over the whole
    // test.
    g_checks = 0;
    r.add_document_maker("table", [] { return std::string(R"({"level": 1})"); });
    const nlohmann::json* doc = r.checked_document("table", needs_level);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(r.checked_document("table", needs_level), doc);
    EXPECT_EQ(g_checks, 1) << "asked twice, checked once";

    // A new maker reads the document anew: checked again, and now it fails every time.
    r.add_document_maker("table", [] { return std::string(R"({"other": 1})"); });
    // The refusal is remembered as well: two lookups give null, but the count goes only from 1 to
    // 2.
    EXPECT_EQ(r.checked_document("table", needs_level), nullptr);
    EXPECT_EQ(r.checked_document("table", needs_level), nullptr);
    EXPECT_EQ(g_checks, 2);

    // A file in a new content folder replaces the built-in text.
    const std::string dir = dg::test::temp_dir("checked_documents_folder");
    std::ofstream(dir + "/table.json") << R"({"level": 2})";
    // Setting the folder drops the earlier refusal too. The document is read and checked anew, and
    // level 2 shows that the text came from the file.
    r.set_content_dir(dir);
    doc = r.checked_document("table", needs_level);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ((*doc)["level"], 2);
    EXPECT_EQ(g_checks, 3);
    EXPECT_EQ(r.checked_document("missing", needs_level), nullptr);
}
