/*
 * Turns the language drop-down item into a LanguageChoice: a langindex, a window title, and one
 * text for each row of kRows, in kRows order. Item 1 gives English (langindex 2), item 2 gives
 * Traditional Chinese made by toTraditional (langindex 3), and any other item gives Simplified
 * Chinese (langindex 1). Each text keeps its row's window and control names, so the caller can
 * find the control it belongs to.
 */
#include "client/login/languages.h"

#include "client/common/text.h"

namespace vc {

namespace {

struct Row {
    const char* window;
    const char* control;
    const char* english;
    const char* chinese;
};

// Every text the switch sets; controls not listed keep their designed captions.
constexpr Row kRows[] = {
    {"login", "sLabel1", "UserName:", "用户名:"},
    {"login", "sLabel2", "Password:", "密  码:"},
    {"login", "sLabel3", "Language:", "语  言:"},
    {"login", "chkpass", "save pass", "记住密码"},
    {"login", "sButton1", "Register", "注册用户"},
    {"login", "sButton2", "Top Up", "充值续费"},
    {"login", "sButton3", "Website", "官方网站"},
    {"login", "sButton4", "Service QQ", "客服QQ"},
    {"login", "btn_login", "Login", "登  录"},
    {"login", "btn_exit", "Cancel", "关  闭"},
    {"login", "Label3", "Welcome to use Velocor Acceler", "欢迎使用Velocor加速器"},
    {"login", "sGroupBox1", "Login", "登录"},

    {"main", "sLabel2", "Area:", "地区:"},
    {"main", "sLabel3", "Line:", "线路:"},
    {"main", "sLabel4", "Mode:", "模式:"},
    {"main", "sLabel5", "GameName:", "游戏名称:"},
    {"main", "sLabel6", "LineArea:", "线路区域:"},
    {"main", "sLabel7", "GameClass:", "游戏区服:"},
    {"main", "addgame", "SelectGame", "选择游戏"},
    {"main", "gamenameinfo", "please select game", "请选择游戏"},
    {"main", "sTabSheet1", "GameSpeed", "游戏加速"},
    {"main", "sTabSheet2", "TotalApp", "综合应用"},
    {"main", "rb_pptp", "Mode1", "模式一"},
    {"main", "rb_lp2p", "Mode2", "模式二"},
    {"main", "rb_mod3", "Mode3", "模式三"},
    {"main", "rb_mod4", "Mode4", "模式四"},
    {"main", "routetype", "global", "全部游戏"},
    {"main", "sCheckBox1", "128bit Encryption", "增强加密"},
    {"main", "btn_speed", "Bat Speed", "批量测速"},
    {"main", "cesu", "Speed test", "单个测速"},
    {"main", "statuslabel", "Disconnected", "未连接"},
    {"main", "protocollabel", "Mode: auto", "连接方式: 自动"},
    {"main", "vt1#0", "Line name", "线路名称"},
    {"main", "vt1#1", "Delay", "延时"},
    {"main", "vt1#2", "overload", "负载"},
    {"main", "btn_conn", "Connect", "启动加速"},
    {"main", "btn_disconn", "Disconnect", "停止加速"},
    {"main", "linenamesearch", "Search", "搜索"},

    {"menu", "N2", "User Management", "用户管理"},
    {"menu", "N11", "Register", "注册用户"},
    {"menu", "N3", "Top Up", "充值续费"},
    {"menu", "N4", "Update Password", "修改密码"},
    {"menu", "H1", "Help", "使用帮助"},
    {"menu", "V1", "Tutorial", "使用教程"},
    {"menu", "A1", "FAQ", "常见问题"},
    {"menu", "N12", "Readme", "用户须知"},
    {"menu", "N13", "News", "新闻公告"},
    {"menu", "N1", "About", "关于"},
    {"menu", "N8", "About", "关于"},
    {"menu", "O1", "Refresh line", "刷新线路"},
    {"menu", "N14", "Refresh line", "刷新线路"},
    {"menu", "N15", "Advanced settings", "高级设置"},
    {"menu", "N16", "Advanced settings", "高级设置"},
    {"menu", "N17", "Speed test", "单个测速"},
    {"menu", "N18", "Connect", "启动加速"},
    {"menu", "N19", "copy line name", "复制线路名称"},
    {"menu", "N9", "Show Main Window", "显示主界面"},
    {"menu", "N7", "Exit", "退出"},
};

} // namespace

LanguageChoice languageFor(int item) {
    // The Simplified title is also the source that toTraditional converts for item 2.
    const QString chineseTitle = QStringLiteral("Velocor加速器");
    LanguageChoice out;
    // Only 1 and 2 are special: 0, -1 or 7 all fall to the Simplified branch.
    if (item == 1) {
        out.langindex = 2;
        out.title = QStringLiteral("Velocor Acceler");
    } else if (item == 2) {
        out.langindex = 3;
        out.title = toTraditional(chineseTitle);
    } else {
        out.langindex = 1;
        out.title = chineseTitle;
    }
    // There is exactly one text per row, so the list's final size is known in advance.
    out.texts.reserve(std::size(kRows));
    for (const Row& row : kRows) {
        // Window and control names are ASCII and read as Latin-1; the texts are read as UTF-8
        // because the Chinese ones need it.
        LanguageText t{QString::fromLatin1(row.window), QString::fromLatin1(row.control), {}};
        if (out.langindex == 2)
            t.text = QString::fromUtf8(row.english);
        else if (out.langindex == 3)
            // The status line greets with the title only in Traditional Chinese.
            t.text = (t.window == QLatin1String("login") && t.control == QLatin1String("Label3"))
                         ? out.title
                         : toTraditional(QString::fromUtf8(row.chinese));
        else
            t.text = QString::fromUtf8(row.chinese);
        out.texts.append(t);
    }
    return out;
}

} // namespace vc
