/*
 * test_data.cpp - the tests find their data folder on every target.
 *
 * TESMO_TEST_DATA names the source tree's tests/ folder.  Under Wine the
 * Unix environment passes through to the Windows program, so the value has
 * to be a path the Windows side can open; this checks that it arrives and
 * that a file under it opens and reads.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "check.h"

TEST_CASE(data_folder_is_named) {
    const char *dir = std::getenv("TESMO_TEST_DATA");
    CHECK(dir != nullptr);
    if (dir) std::printf("  TESMO_TEST_DATA=%s\n", dir);
}

TEST_CASE(a_file_under_it_opens) {
    const char *dir = std::getenv("TESMO_TEST_DATA");
    if (!dir) {
        CHECK(dir != nullptr);
        return;
    }
    /* The harness header is always there. */
    std::string path = std::string(dir) + "/check.h";
    std::FILE *f = std::fopen(path.c_str(), "rb");
    CHECK(f != nullptr);
    if (!f) return;
    char head[3] = {};
    CHECK_EQ(std::fread(head, 1, 2, f), 2);
    CHECK(std::strcmp(head, "/*") == 0);
    std::fclose(f);
}

CHECK_MAIN()
