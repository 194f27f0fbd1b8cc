#pragma once

#include <QString>

namespace desktop {

// CSIDL numbers of the special folders that have a counterpart here.
namespace csidl {
constexpr int Desktop = 0x0000;
constexpr int Personal = 0x0005;
constexpr int MyMusic = 0x000D;
constexpr int MyVideo = 0x000E;
constexpr int DesktopDirectory = 0x0010;
constexpr int Fonts = 0x0014;
constexpr int AppData = 0x001A;
constexpr int LocalAppData = 0x001C;
constexpr int InternetCache = 0x0020;
constexpr int CommonAppData = 0x0023;
constexpr int System = 0x0025;
constexpr int MyPictures = 0x0027;
constexpr int Profile = 0x0028;
} // namespace csidl

// The folder a CSIDL number stands for, without a trailing separator; empty for a number without
// a counterpart. The machine-wide data folder is the first system entry of the XDG data folders.
QString specialFolder(int csidl);
// Where the system's shared libraries lie.
QString systemFolder();

} // namespace desktop
