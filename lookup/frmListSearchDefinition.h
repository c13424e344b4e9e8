// The lookup window's definition: its settings, the layout of its controls in twips, and where its texts live.
#pragma once

#include "forms/Definition.h"

namespace frmListSearchDefinition {

inline constexpr const char *Name = "frmListSearch";
inline constexpr const char *Caption = "Kestrava";
inline constexpr int Width = 13110;
inline constexpr int Height = 8220;
inline constexpr quint32 BackColor = 0x00E0DCE0;
inline constexpr const char *Icon = ":/frmListSearch/kestrava.png";
inline constexpr forms::Accessible Accessible{"Kestrava 8086 指令速查",
                                              "输入或选择 8086 指令的助记符，查看指令格式与说明"};

inline constexpr quint32 Black = 0x00000000;
inline constexpr quint32 White = 0x00FFFFFF;
inline constexpr quint32 SystemWindow = 0x80000005;
inline constexpr quint32 SystemWindowText = 0x80000008;

// The title bar; the window's resize stretches it to the window's width.
inline constexpr forms::StoredSetting BForm1Settings[] = {{"BackColor", 14606046, nullptr}, {"Caption", 0, "Kestrava"}};
inline constexpr forms::UserControlInstance BForm1{
    "BForm1", {0, 0, 13095, 405}, 0, BForm1Settings, {"标题栏", "拖动可移动窗口，双击可最小化窗口"}};

inline constexpr const char *Label1Caption = "Velmora";

// The heading's stored back colour is not painted: it is drawn over the window's background.
// clang-format off
inline constexpr forms::Control Label1{"Label1", {240, 600, 1440, 300}, 173, SystemWindow, Black, {"MS Sans Serif", 12}, false,
    {"标题 Velmora", "程序的标题"}};
inline constexpr forms::Control txtSearch{"txtSearch", {1920, 600, 3840, 300}, 172, White, SystemWindowText, {nullptr, 0}, false,
    {"搜索框", "输入指令的助记符，按列表自动补全"}};
inline constexpr forms::Control lstSearch{"lstSearch", {240, 1080, 1500, 6855}, 171, White, SystemWindowText, {"MS Sans Serif", 8.25}, false,
    {"助记符列表", "按字母排列的全部 116 个助记符，选中一项即显示它的说明"}};
inline constexpr forms::Control Text2{"Text2", {1920, 1080, 10935, 1695}, 169, White, SystemWindowText, {"宋体", 9}, false,
    {"指令格式", "当前指令的名称与操作数格式"}};
inline constexpr forms::Control Text1{"Text1", {1920, 2880, 10935, 5055}, 170, White, SystemWindowText, {"宋体", 9}, false,
    {"指令说明", "当前指令的详细说明"}};
// clang-format on

// The About button. Its 宋体 is stored with the GB2312 character set; the substituted face covers it. The button
// paints its back colour itself.
inline constexpr const char *gyCaption = "关 于";
// clang-format off
inline constexpr forms::Control gy{"gy", {6120, 600, 975, 300}, 174, 0x00A19D9D, Black, {"宋体", 9}, false,
    {"关于", "打开关于窗口"}};
// clang-format on

} // namespace frmListSearchDefinition
