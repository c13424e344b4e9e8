// The lookup window's definition: its settings, the layout of its controls in twips, and where its texts live.
#pragma once

#include "forms/Accessibility.h"

#include <QtGlobal>

namespace frmListSearchDefinition {

struct Geometry
{
    int left;
    int top;
    int width;
    int height;
};

struct Font
{
    const char *face;
    double points;
};

// A user control's stored setting, under the control's key: a text, or a 32-bit integer where text is nullptr.
struct StoredSetting
{
    const char *key;
    qint32 number;
    const char *text;
};

struct UserControl
{
    const char *name;
    Geometry geometry;
    int tabIndex;
    StoredSetting settings[2];
};

struct Control
{
    const char *name;
    Geometry geometry;
    int tabIndex;
    quint32 backColor; // &H00BBGGRR&, or a system colour &H800000nn&
    quint32 foreColor;
    Font font; // face nullptr: the window's font
};

inline constexpr const char *Name = "frmListSearch";
inline constexpr const char *Caption = "Kestrava";
inline constexpr int Width = 13110;
inline constexpr int Height = 8220;
inline constexpr quint32 BackColor = 0x00E0DCE0;
inline constexpr const char *Icon = ":/frmListSearch/kestrava.png";
// The 168 description fields Text3 … Text170.
inline constexpr const char *Descriptions = ":/frmListSearch/instructions.txt";

inline constexpr quint32 Black = 0x00000000;
inline constexpr quint32 White = 0x00FFFFFF;
inline constexpr quint32 SystemWindow = 0x80000005;
inline constexpr quint32 SystemWindowText = 0x80000008;

// The title bar; the window's resize stretches it to the window's width.
inline constexpr UserControl BForm1{
    "BForm1", {0, 0, 13095, 405}, 0, {{"BackColor", 14606046, nullptr}, {"Caption", 0, "Kestrava"}}};

inline constexpr const char *Label1Caption = "Velmora";

// clang-format off
inline constexpr Control Label1{"Label1", {240, 600, 1440, 300}, 173, SystemWindow, Black, {"MS Sans Serif", 12}};
inline constexpr Control txtSearch{"txtSearch", {1920, 600, 3840, 300}, 172, White, SystemWindowText, {nullptr, 0}};
inline constexpr Control lstSearch{"lstSearch", {240, 1080, 1500, 6855}, 171, White, SystemWindowText, {"MS Sans Serif", 8.25}};
inline constexpr Control Text2{"Text2", {1920, 1080, 10935, 1695}, 169, White, SystemWindowText, {"宋体", 9}};
inline constexpr Control Text1{"Text1", {1920, 2880, 10935, 5055}, 170, White, SystemWindowText, {"宋体", 9}};
// clang-format on

// The About button. Its 宋体 is stored with the GB2312 character set; the substituted face covers it.
inline constexpr const char *gyCaption = "关 于";
inline constexpr Control gy{"gy", {6120, 600, 975, 300}, 174, 0x00A19D9D, Black, {"宋体", 9}};

// What assistive technology announces for the window and each control: name, then description.
inline constexpr forms::AccessibleText AccessibleTexts[] = {
    {Name, "Kestrava 8086 指令速查", "输入或选择 8086 指令的助记符，查看指令格式与说明"},
    {"BForm1", "标题栏", "拖动可移动窗口，双击可最小化窗口"},
    {"Label1", "标题 Velmora", "程序的标题"},
    {"txtSearch", "搜索框", "输入指令的助记符，按列表自动补全"},
    {"lstSearch", "助记符列表", "按字母排列的全部 116 个助记符，选中一项即显示它的说明"},
    {"Text2", "指令格式", "当前指令的名称与操作数格式"},
    {"Text1", "指令说明", "当前指令的详细说明"},
    {"gy", "关于", "打开关于窗口"},
};

} // namespace frmListSearchDefinition
