// The Windows build's program as Explorer shows it: its icon, and its
// version in the properties, the project's own.
#include "platform/data_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// vorndale.exe of this build, one folder above this test.
std::wstring gameProgram() {
    // The first parent_path() drops the test's file name, the second the folder it is in.
    return (std::filesystem::path(executablePath()).parent_path().parent_path() / "vorndale.exe").wstring();
}

// Widens one byte at a time, which is right for ASCII such as a version number; a letter of
// several UTF-8 bytes would become several wide characters.
std::wstring wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

TEST(WindowsProgram, CarriesItsVersionAndItsIcon) {
    const std::wstring program = gameProgram();
    DWORD ignored = 0;
    // The size has to be asked for first, as it sets the length of the buffer. Zero means the call
    // failed, and the assert then ends the test.
    const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version resource";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, info.data()));
    // Looks a name up in the string table for US English (0409) in Unicode (04B0). VerQueryValueW
    // gives a pointer into info, so the text is copied out. A missing or empty value becomes an
    // empty string, which fails the comparison instead of reading through null.
    const auto text = [&](const wchar_t* name) {
        void* value = nullptr;
        UINT length = 0;
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) return std::wstring();
        return std::wstring(static_cast<const wchar_t*>(value));
    };
    EXPECT_EQ(text(L"ProductVersion"), wide(VORNDALE_VERSION));
    EXPECT_EQ(text(L"FileVersion"), wide(VORNDALE_VERSION));
    EXPECT_EQ(text(L"ProductName"), L"Vorndale");
    EXPECT_EQ(text(L"OriginalFilename"), L"vorndale.exe");
    void* fixed = nullptr;
    UINT fixedLength = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &fixed, &fixedLength));
    const auto* version = static_cast<const VS_FIXEDFILEINFO*>(fixed);
    // Each 32-bit word packs two 16-bit numbers: for 1.2.2 the MS word is 0x00010002 and the high
    // half of the LS word is 2. The fourth number, in the low half, is not compared.
    const std::string numbers = std::to_string(HIWORD(version->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(version->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(version->dwFileVersionLS));
    EXPECT_EQ(numbers, VORNDALE_VERSION);
    // Its icon, the one Explorer and the taskbar take (the first).
    EXPECT_EQ(ExtractIconExW(program.c_str(), -1, nullptr, nullptr, 0), 1u) << "one icon";
    // Mapped as data, so none of the program's code runs while its resources are looked up.
    HMODULE image = LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(image, nullptr);
    EXPECT_NE(FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14)), nullptr) << "RT_GROUP_ICON";
    FreeLibrary(image);
}

} // namespace
