/*
 * Turns a theme's colours into what Qt needs to draw with them: a palette, small indicator images
 * and the application style sheet; it also picks fonts for the interface language. set_theme()
 * writes the colours into one shared JSON object, which CUR() and tone_color() read. The builders
 * take such an object as an argument instead, so they are not tied to the current theme.
 * make_ui_assets() has to run before build_qss() if the sheet is to show its images, since the
 * sheet takes their paths from the returned map. ui_font_families() stands apart and uses no
 * colours.
 */
#include "gui/kit/theme.hpp"

#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRawFont>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "base/log.hpp"
#include "base/paths.hpp"
#include "records/themes.hpp"

namespace qv {

namespace {

Json& cur_storage() {
  static Json* j = new Json(Json::object());  // never destroyed: painters read it to the end
  return *j;
}

// Reads a colour that must be there. A missing or non-string entry throws, so a bad palette stops
// the build instead of giving a sheet with gaps; make_ui_assets() catches this, while the palette
// and sheet builders pass it on.
std::string entry(const Json& t, const char* name) {
  auto it = t.find(name);
  if (it == t.end() || !it->is_string())
    throw std::invalid_argument(std::string("the palette has no colour \"") + name + "\"");
  return it->get<std::string>();
}

}  // namespace

// Flattens a theme into JSON: its name, the dark flag and one string for each colour key. The
// entry "key" is added by set_theme(); make_ui_assets() needs it for its folder name.
Json theme_entries(std::string_view key) {
  const ThemePalette& t = theme_or_default(key);
  Json j = Json::object();
  j["name"] = std::string(t.name);
  j["dark"] = t.dark;
  for (auto k : THEME_COLOR_KEYS) j[std::string(k)] = std::string(t.color(k));
  return j;
}

// Sets the default theme on first use, which it knows by the object still being empty. set_theme()
// goes to cur_storage() and not through here, which avoids endless recursion.
Json& CUR() {
  Json& cur = cur_storage();
  if (cur.empty()) set_theme(DEFAULT_THEME);
  return cur;
}

void set_theme(std::string_view key) {
  // An unknown key becomes the default theme. The copy is needed because key may view the text
  // inside the current palette, which the assignment below replaces.
  std::string applied(find_theme(key) ? key : DEFAULT_THEME);
  Json& cur = cur_storage();
  cur = theme_entries(applied);  // same object: earlier references see the new theme
  // Comes after the assignment, which replaces the whole object and would drop it.
  cur["key"] = applied;
}

std::string tone_color(std::string_view tone) {
  const Json& cur = CUR();
  // These three entries are no colours: without the test the tone "name" would return the theme's
  // title.
  if (!tone.empty() && tone != "name" && tone != "dark" && tone != "key") {
    auto it = cur.find(std::string(tone));
    if (it != cur.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
      return it->get<std::string>();
  }
  // An unknown or empty tone takes the "off" colour, and a fixed grey when the palette lacks that
  // too, so a wrong tone does not throw as entry() would.
  auto off = cur.find("off");
  if (off != cur.end() && off->is_string()) return off->get<std::string>();
  return "#8a8a8a";
}

QPalette build_palette(const Json& t) {
  QPalette p;
  auto col = [&](const char* name) { return QColor(QString::fromStdString(entry(t, name))); };
  const std::pair<QPalette::ColorRole, QColor> roles[] = {
      {QPalette::Window, col("bg1")},
      {QPalette::WindowText, col("text")},
      {QPalette::Base, col("input")},
      {QPalette::AlternateBase, col("alt")},
      {QPalette::Text, col("text")},
      {QPalette::Button, col("panel2")},
      {QPalette::ButtonText, col("text")},
      {QPalette::Highlight, col("accent2")},
      {QPalette::HighlightedText, QColor("#ffffff")},
      {QPalette::ToolTipBase, col("panel2")},
      {QPalette::ToolTipText, col("text")},
      {QPalette::Link, col("accent1")},
      {QPalette::PlaceholderText, col("muted")},
      {QPalette::Mid, col("border")},
      {QPalette::Dark, col("bg2")}};
  for (const auto& [role, c] : roles) p.setColor(role, c);
  // setColor(role, c) above sets every colour group, so the muted text of disabled widgets has to
  // be written after it.
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, col("muted"));
  return p;
}

// ---- style-sheet images ----------------------------------------------------------

UiAssets& UI_ASSETS() {
  static auto* m = new UiAssets();
  return *m;
}

// Draws the check mark and the two arrows as PNG files and returns their paths by name. It is all
// or nothing: one failure gives an empty map, and build_qss() then leaves the images out.
UiAssets make_ui_assets(const Json& t) {
  namespace fs = std::filesystem;
  try {
    // Each theme key has its own folder, because the file names are the same for every theme while
    // the colours can differ.
    fs::path dir = paths().BASE_DIR / "ui_assets" / entry(t, "key");
    fs::create_directories(dir);  // throws when it cannot be made
    auto draw = [&](const char* name, const std::function<void(QPainter&, double)>& fn) {
      const int size = 32;
      QPixmap pm(size, size);
      // A new pixmap has undefined contents, so it is cleared before drawing.
      pm.fill(Qt::transparent);
      {
        // The inner block ends the painter before the pixmap is saved; a pixmap should not be read
        // while a painter is still active on it.
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        fn(p, size);
      }
      fs::path path = dir / name;
      // A save that reports failure counts: the style sheet must not name a stale file.
      if (!pm.save(QString::fromStdString(path.string()), "PNG"))
        throw std::runtime_error("cannot write " + path.string());
      std::string s = path.string();
      for (auto& ch : s)
        if (ch == '\\') ch = '/';
      return s;
    };
    const QColor check_col(QString::fromStdString(entry(t, "accent_text")));
    // Points are fractions of the side, with y growing downwards. At 32 pixels the stroke is 4.16
    // wide and runs from (7.04, 16.64) down to (13.44, 23.04) and up to (24.96, 9.6).
    auto check = [&](QPainter& p, double s) {
      QPen pen(check_col, 0.13 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
      p.setPen(pen);
      p.setBrush(Qt::NoBrush);
      QPainterPath path(QPointF(0.22 * s, 0.52 * s));
      path.lineTo(0.42 * s, 0.72 * s);
      path.lineTo(0.78 * s, 0.30 * s);
      p.drawPath(path);
    };
    auto arrow = [&](const QColor& c, bool up) {
      // Captured by value: the returned function runs after arrow() has ended, when a reference to
      // its parameter up would dangle.
      return [c, up](QPainter& p, double s) {
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        QPainterPath path;
        if (up) {
          path.moveTo(0.2 * s, 0.65 * s);
          path.lineTo(0.5 * s, 0.32 * s);
          path.lineTo(0.8 * s, 0.65 * s);
        } else {
          path.moveTo(0.2 * s, 0.36 * s);
          path.lineTo(0.5 * s, 0.69 * s);
          path.lineTo(0.8 * s, 0.36 * s);
        }
        path.closeSubpath();
        p.drawPath(path);
      };
    };
    UiAssets out;
    out["check"] = draw("check.png", check);
    const QColor muted(QString::fromStdString(entry(t, "muted")));
    out["down"] = draw("down.png", arrow(muted, false));
    out["up"] = draw("up.png", arrow(muted, true));
    return out;
  } catch (const std::exception& e) {
    // A failure is logged and not passed on. Files already written stay on disk, but the empty map
    // keeps the sheet from naming them.
    add_log("ui", std::string("Could not create UI images: ") + e.what(), "error");
    return {};
  }
}

// ---- the application style sheet --------------------------------------------------

QString build_qss(const Json& t, const UiAssets& assets) {
  auto c = [&](const char* name) { return entry(t, name); };
  // Gives the image property, or nothing when the image is missing, so that no rule names an empty
  // url.
  auto img = [&](const char* key) -> std::string {
    auto it = assets.find(key);
    if (it == assets.end() || it->second.empty()) return {};
    return "image: url(\"" + it->second + "\");";
  };
  auto dark_it = t.find("dark");
  // A missing or non-boolean flag counts as a light theme.
  const bool dark = dark_it != t.end() && dark_it->is_boolean() && dark_it->get<bool>();
  const std::string a1 = c("accent1"), a2 = c("accent2");
  const std::string check = img("check"), down = img("down"), up = img("up");
  // Adds the space before the next property only when there is an image.
  auto sp = [](const std::string& image) { return image.empty() ? image : image + " "; };

  std::string s = "\n";
  // Appends one rule to the sheet. Where two rules set the same property, the more specific
  // selector wins, and between equals the later one; so the order of the calls below matters, and
  // moving a rule can change the look.
  auto rule = [&](const std::string& sel, const std::string& props) {
    s += sel + " { " + props + " }\n";
  };
  rule("QMainWindow, QDialog", "background: " + grad(c("bg1"), c("bg2")) + ";");
  rule("QWidget", "color: " + c("text") + ";");
  // The two nested widgets are the scroll area's viewport and the page inside it; both must be
  // transparent for the background behind to show.
  rule("QWidget#Transparent, QScrollArea, QScrollArea > QWidget > QWidget",
       "background: transparent; border: none;");
  rule("QFrame#WindowFrame",
       "background: " + grad(c("bg1"), c("bg2")) + "; border: 1px solid " + c("border") + ";");
  // Depends on the dynamic property maximized. Qt does not apply the sheet again when such a
  // property changes, so the widget has to be polished again after setting it.
  rule("QFrame#WindowFrame[maximized=\"true\"]", "border: none;");
  rule("QFrame#DialogFrame", "background: " + c("panel") + "; border: 1px solid " + a2 + ";");
  rule("QFrame#TitleBar", "background: " + grad(c("header1"), c("header2"), true) +
                              "; border: none; border-bottom: 1px solid " + c("border") + ";");
  rule("QFrame#TitleBar QLabel", "background: transparent; color: " + c("header_text") + ";");
  rule("QLabel#TitleText", "font-weight: 700; padding-right: 8px;");
  rule("QLabel#Chip",
       "background: rgba(255,255,255,18); border: 1px solid rgba(255,255,255,34); "
       "border-radius: 10px;\n    padding: 2px 10px; font-weight: 600; font-size: 8.5pt;");
  rule("QToolButton#WinBtn", "background: transparent; border: none; border-radius: 0;");
  rule("QToolButton#WinBtn:hover", "background: rgba(255,255,255,26);");
  rule("QToolButton#WinBtn:pressed", "background: rgba(255,255,255,40);");
  rule("QToolButton#WinClose", "background: transparent; border: none; border-radius: 0;");
  rule("QToolButton#WinClose:hover", "background: #d13438;");
  rule("QToolButton#WinClose:pressed", "background: #a4262c;");
  rule("QMenuBar", "background: transparent; color: " + c("header_text") + "; border: none;");
  rule("QMenuBar::item", "background: transparent; padding: 5px 9px; border-radius: 4px; color: " +
                             c("header_muted") + ";");
  rule("QMenuBar::item:selected, QMenuBar::item:pressed",
       "background: rgba(255,255,255,24); color: " + c("header_text") + ";");
  rule("QMenu",
       "background: " + c("panel") + "; border: 1px solid " + c("border") + "; padding: 4px;");
  rule("QMenu::item", "padding: 6px 26px 6px 24px; border-radius: 4px; color: " + c("text") + ";");
  rule("QMenu::item:selected", "background: " + c("sel") + "; color: " + c("text") + ";");
  rule("QMenu::item:disabled", "color: " + c("muted") + ";");
  rule("QMenu::separator", "height: 1px; background: " + c("border") + "; margin: 4px 6px;");
  rule("QListWidget#NavList", "background: " + c("panel") + "; border: 1px solid " + c("border") +
                                  "; border-radius: 6px; padding: 4px; outline: none;");
  rule("QListWidget#NavList::item",
       "padding: 7px 8px; border-radius: 4px; color: " + c("text") + ";");
  rule("QListWidget#NavList::item:hover", "background: " + c("tab") + ";");
  // As specific as the hover rule above, so its later place keeps a selected row in its colour
  // under the pointer.
  rule("QListWidget#NavList::item:selected",
       "background: " + c("sel") + "; color: " + c("text") + "; font-weight: 600;");
  rule("QLabel#Thumb",
       "border: 1px dashed " + c("border") + "; border-radius: 6px; color: " + c("muted") + ";");
  rule("QLabel#Example", "color: " + c("muted") + "; font-style: italic;");
  rule("QMenu::indicator", "width: 14px; height: 14px; left: 4px;");
  rule("QMenu::indicator:checked", sp(check) + "background: " + a2 + "; border-radius: 3px;");
  rule("QTabWidget::pane", "border: 1px solid " + c("border") +
                               "; border-radius: 6px; background: " + c("panel") + "; top: -1px;");
  rule("QTabWidget#SubTabs::pane", "background: " + c("panel2") + "; border-radius: 5px;");
  rule("QTabBar", "background: transparent;");
  // Shrinks the tab bar's own scroll buttons to nothing.
  rule("QTabBar QToolButton", "width: 0; height: 0; border: none; background: transparent;");
  rule("QTabBar::tab", "background: transparent; color: " + c("muted") +
                           "; padding: 6px 8px; margin-right: 1px;\n    border: none; "
                           "border-bottom: 2px solid transparent; font-weight: 600;");
  rule("QTabBar::tab:selected", "color: " + c("text") + "; border-bottom: 2px solid " + a1 +
                                    "; background: " + c("panel") + ";");
  rule("QTabBar::tab:hover:!selected", "color: " + c("text") + "; background: " + c("tab") + ";");
  // The title is drawn in the margin, so the 20 pixels on top are its room; with a smaller margin
  // it would run into the frame.
  rule("QGroupBox", "background: " + c("panel2") + "; border: 1px solid " + c("border") +
                        "; border-radius: 6px; margin-top: 20px;");
  rule("QGroupBox::title",
       "subcontrol-origin: margin; subcontrol-position: top left; left: 10px; top: 2px; "
       "padding: 0 4px; color: " +
           a1 + "; font-weight: 700;");
  rule("QGroupBox QLabel, QGroupBox QCheckBox", "background: transparent;");
  rule("QFrame#StatusCard", "background: " + c("panel2") + "; border: 1px solid " + c("border") +
                                "; border-left: 3px solid " + a1 + "; border-radius: 6px;");
  rule("QFrame#StatusCard QLabel", "background: transparent;");
  rule("QFrame#Tile", "background: " + c("panel2") + "; border: 1px solid " + c("border") +
                          "; border-radius: 6px;");
  rule("QFrame#Tile QLabel", "background: transparent;");
  rule("QLabel#TileNum", "color: " + c("text") + "; font-size: 15pt; font-weight: 700;");
  rule("QLabel#TileLbl", "color: " + c("muted") + "; font-size: 8pt;");
  rule("QLabel#Hint", "color: " + c("muted") + ";");
  rule("QLabel#CompName", "font-weight: 700;");
  rule("QPushButton", "color: " + c("accent_text") + "; background: " + grad(a1, a2) +
                          "; border: 1px solid " + shade(a2, 0.85) +
                          ";\n    border-radius: 5px; padding: 4px 12px; font-weight: 600; "
                          "min-height: 20px;");
  rule("QPushButton:hover", "background: " + grad(shade(a1, 1.1), shade(a2, 1.06)) + ";");
  rule("QPushButton:pressed", "background: " + a2 + ";");
  rule("QPushButton:disabled", "background: " + c("panel2") + "; color: " + c("muted") +
                                   "; border: 1px solid " + c("border") + ";");
  rule("QPushButton[kind=\"ghost\"]", "background: " + c("panel2") + "; color: " + c("text") +
                                          "; border: 1px solid " + c("border") + ";");
  rule("QPushButton[kind=\"ghost\"]:hover",
       "border: 1px solid " + a1 + "; background: " + c("tab") + ";");
  // The ghost rule is as specific as QPushButton:disabled and comes later, so it also colours
  // disabled buttons. Only the text colour has to be put back, as background and border are the
  // same in both.
  rule("QPushButton[kind=\"ghost\"]:disabled", "color: " + c("muted") + ";");
  rule("QPushButton[kind=\"danger\"]", "background: " + grad("#dc5a4f", "#b23a30") +
                                           "; border: 1px solid #9a2f26; color: #ffffff;");
  rule("QPushButton[kind=\"danger\"]:hover", "background: " + grad("#e66c61", "#c2443a") + ";");
  rule("QPushButton[kind=\"warn\"]", "background: " + grad("#e8b44e", "#c98f1f") +
                                         "; border: 1px solid #a8760f; color: #221600;");
  rule("QPushButton[kind=\"warn\"]:hover", "background: " + grad("#efc163", "#d69c2b") + ";");
  // Likewise the coloured kinds would keep their colours when disabled; here all three properties
  // differ, so all are set again.
  rule("QPushButton[kind=\"danger\"]:disabled, QPushButton[kind=\"warn\"]:disabled",
       "background: " + c("panel2") + "; color: " + c("muted") + "; border: 1px solid " +
           c("border") + ";");
  rule("QPushButton#EmojiButton",
       "background: " + c("input") + "; border: 1px solid " + c("border") + "; padding: 0;");
  rule("QPushButton#EmojiButton:hover", "border: 1px solid " + a1 + ";");
  rule("QLineEdit, QPlainTextEdit, QSpinBox, QComboBox",
       "background: " + c("input") + "; color: " + c("text") + "; border: 1px solid " +
           c("border") +
           "; border-radius: 5px;\n    padding: 3px 7px; min-height: 22px; "
           "selection-background-color: " +
           a2 + "; selection-color: #ffffff;");
  // Undoes the 22 pixels of the shared rule above, which is equally specific, so it has to stand
  // below it.
  rule("QPlainTextEdit", "min-height: 0;");
  rule("QLineEdit:focus, QPlainTextEdit:focus, QSpinBox:focus, QComboBox:focus",
       "border: 1px solid " + a1 + ";");
  rule("QComboBox::drop-down", "border: none; width: 20px;");
  rule("QComboBox::down-arrow", sp(down) + "width: 10px; height: 10px;");
  rule("QComboBox QAbstractItemView", "background: " + c("panel") + "; color: " + c("text") +
                                          "; border: 1px solid " + c("border") +
                                          ";\n    selection-background-color: " + c("sel") +
                                          "; selection-color: " + c("text") + "; outline: 0;");
  rule("QSpinBox::up-button, QSpinBox::down-button",
       "width: 16px; border: none; background: transparent;");
  rule("QSpinBox::up-arrow", sp(up) + "width: 9px; height: 9px;");
  rule("QSpinBox::down-arrow", sp(down) + "width: 9px; height: 9px;");
  // Tables are views over a row model: the same look as the table widget's.
  rule("QTableWidget, QTableView", "background: " + c("panel") + "; alternate-background-color: " +
                                       c("alt") + "; border: 1px solid " + c("border") +
                                       "; border-radius: 5px;\n    gridline-color: " + c("border") +
                                       "; selection-background-color: " + c("sel") +
                                       "; selection-color: " + c("text") + "; outline: 0;");
  rule("QTableWidget::item, QTableView::item", "padding: 2px 6px; border: none;");
  rule("QHeaderView::section", "background: " + c("tab") + "; color: " + c("muted") +
                                   "; padding: 5px 7px; border: none;\n    border-bottom: 1px "
                                   "solid " +
                                   c("border") + "; font-weight: 700;");
  rule("QTableCornerButton::section", "background: " + c("tab") + "; border: none;");
  // The NavList rules above still win over these, though they come earlier, because an object name
  // is more specific than a type.
  rule("QListWidget", "background: " + c("input") + "; border: 1px solid " + c("border") +
                          "; border-radius: 5px; outline: 0;");
  rule("QListWidget::item", "padding: 3px 6px; border-radius: 3px;");
  rule("QListWidget::item:selected", "background: " + c("sel") + "; color: " + c("text") + ";");
  rule("QListWidget::item:hover:!selected", "background: " + c("tab") + ";");
  rule("QCheckBox", "spacing: 8px; padding: 2px 0;");
  rule("QCheckBox::indicator", "width: 15px; height: 15px; border-radius: 3px; border: 1px solid " +
                                   shade(c("border"), dark ? 1.25 : 0.8) +
                                   "; background: " + c("input") + ";");
  rule("QCheckBox::indicator:hover", "border: 1px solid " + a1 + ";");
  // The fill alone already shows the checked state, so the box stays readable when the check image
  // is missing.
  rule("QCheckBox::indicator:checked", "background: " + a2 + "; border: 1px solid " + a2 + ";" +
                                           (check.empty() ? "" : " " + check));
  rule("QProgressBar", "background: " + c("input") + "; border: 1px solid " + c("border") +
                           "; border-radius: 4px; text-align: center;\n    color: " + c("text") +
                           "; font-size: 8pt; max-height: 12px;");
  rule("QProgressBar::chunk", "background: " + grad(a1, a2, true) + "; border-radius: 3px;");
  rule("QStatusBar", "background: " + grad(c("header2"), c("header1"), true) + "; color: " +
                         c("header_muted") + "; border-top: 1px solid " + c("border") + ";");
  rule("QStatusBar QLabel",
       "color: " + c("header_text") + "; background: transparent; padding: 0 5px;");
  rule("QStatusBar::item", "border: none;");
  rule("QSplitter::handle", "background: transparent; width: 6px;");
  rule("QScrollBar:vertical", "background: transparent; width: 9px; margin: 2px;");
  rule("QScrollBar::handle:vertical",
       "background: " + c("border") + "; border-radius: 3px; min-height: 26px;");
  rule("QScrollBar::handle:vertical:hover", "background: " + c("muted") + ";");
  rule("QScrollBar:horizontal", "background: transparent; height: 9px; margin: 2px;");
  rule("QScrollBar::handle:horizontal",
       "background: " + c("border") + "; border-radius: 3px; min-width: 26px;");
  // Removes the arrow buttons at both ends, so the handle has the whole length to move in.
  rule("QScrollBar::add-line, QScrollBar::sub-line", "width: 0; height: 0;");
  rule("QScrollBar::add-page, QScrollBar::sub-page", "background: transparent;");
  rule("QToolTip", "background: " + c("panel2") + "; color: " + c("text") + "; border: 1px solid " +
                       c("border") + "; padding: 3px 7px;");
  rule("QPlainTextEdit#LogBox", "background: " + c("input") + ";");
  rule("QSizeGrip", "background: transparent; width: 12px; height: 12px;");
  return QString::fromStdString(s);
}

// Returns the font families for a language in order of preference: one, or two when a lead font
// has to supply the ellipsis. The font from the table is taken as it is for languages outside the
// script list, and when the system offers it for the script. Otherwise an installed family that
// covers the script is looked for, and the table's font is the last resort.
QStringList ui_font_families(std::string_view lang) {
  const std::string_view table = font_for_lang(lang);
  const QString named = QString::fromUtf8(table.data(), static_cast<int>(table.size()));
  struct Script {
    std::string_view lang;
    QFontDatabase::WritingSystem system;
    const char* noto;
    // Sample letters of the script; a lead font that has even one of them is turned down below.
    char32_t letters[3];
  };
  static constexpr Script scripts[] = {
      {"ur", QFontDatabase::Arabic, "Noto Naskh Arabic", {0x0627, 0x0628, 0x06C1}},
      {"ar", QFontDatabase::Arabic, "Noto Naskh Arabic", {0x0627, 0x0628, 0x06C1}},
      {"hi", QFontDatabase::Devanagari, "Noto Sans Devanagari", {0x0915, 0x093E, 0x0932}}};
  const auto found = std::find_if(std::begin(scripts), std::end(scripts),
                                  [&](const Script& s) { return s.lang == lang; });
  if (found == std::end(scripts)) return {named};
  // Holds only families that Qt reports as supporting this script; the table's font may be
  // installed and still be missing here.
  const QStringList fams = QFontDatabase::families(found->system);
  if (fams.contains(named)) return {named};  // Windows: Segoe UI and Nirmala UI
  QString family;
  if (fams.contains(found->noto)) {
    family = found->noto;
  } else {
    // Without the Noto font, the first family that scales smoothly and is not private to the
    // system is taken, in the order Qt lists them.
    for (const QString& f : fams)
      if (QFontDatabase::isSmoothlyScalable(f) && !QFontDatabase::isPrivateFamily(f)) {
        family = f;
        break;
      }
  }
  if (family.isEmpty()) return {named};
  constexpr char32_t ELLIPSIS = 0x2026;
  // A script font with its own ellipsis needs no lead font.
  if (QRawFont::fromFont(QFont(family)).supportsCharacter(ELLIPSIS)) return {family};
  // Qt's "…" comes from the first family only; a first family with a few of the
  // script's letters would split words again.
  for (const QString& lead : {QFontInfo(QFont(named)).family(), QString("Noto Sans")}) {
    const QRawFont raw = QRawFont::fromFont(QFont(lead));
    // Asked for a family that is not installed, Qt silently gives another one; comparing the names
    // turns such a substitute away, and the next candidate is tried.
    if (!raw.isValid() || raw.familyName() != lead || !raw.supportsCharacter(ELLIPSIS)) continue;
    if (std::none_of(std::begin(found->letters), std::end(found->letters),
                     [&](char32_t c) { return raw.supportsCharacter(c); }))
      return {lead, family};
  }
  // With no fitting lead font, whole words count for more than the ellipsis, so the script family
  // goes alone.
  return {family};
}

}  // namespace qv
