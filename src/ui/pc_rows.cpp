/*
 * Describes the PC mode page as constant data: one table of rows, the choice lists some of them
 * point to, and the titles of the cards. A caller walks the span from pc_rows() in order and asks
 * card_title() for the heading of each card, so the order of the table is the order on screen.
 * Rows refer to the lists and to the slider formatters declared in pc_page.h by address and copy
 * neither. Nothing here reads or writes a setting; a row only names one by section and key.
 */
#include "ui/pc_rows.h"

#include "ui/pc_page.h"

namespace tirven::ui {
namespace {

// The left text is shown and the right one is what the settings hold, so a label can be reworded
// freely, while changing a data string would leave values already stored without a matching entry.
// The data "custom" is also the value at which the page shows its area button. The arrays have
// static storage because each row keeps only a span into them.
constexpr PcEntry POSITIONS[] = {
    {"İngilizcenin üstüne", "over"},
    {"Altyazı alanının üstüne", "above"},
    {"Ekranın alt ortası", "bottom"},
    {"Özel alan", "custom"},
};
// Both of these lists serve plain Choice rows. The box mode is handed on by the page under
// "overlay" and "bg_mode", whereas the theme row is marked own_handler and leaves its storing to
// that handler.
constexpr PcEntry BOX_MODES[] = {{"Yalnızca yazının arkası", "text"}, {"Seçtiğim alanın tamamı", "cover"}};
// "system" follows the desktop's colour-scheme preference here.
constexpr PcEntry THEMES[] = {{"Açık (mavi-beyaz)", "light"}, {"Koyu", "dark"}, {"Sisteme uy", "system"}};

// Fields left out take the defaults of PcRow, and those given must follow its declaration order,
// as designated initialisers require. Section and key identify a row together: "enabled" occurs
// under both "overlay" and "watch", so the key alone would be ambiguous. A slider's lo and hi are
// positions, not setting units: "hold_s" runs 0..20 at scale 0.5, which gives 0 to 10 seconds, and
// position 3 means 1.5. "max_s" keeps scale 1 but is not marked integer, so its value is handed on
// as a double. Rows of one card stand together, in the order of PcCard.
const PcRow ROWS[] = {
    // Card "Yazı".
    {.card = PcCard::Text,
     .control = PcControl::Switch,
     .section = "overlay",
     .key = "enabled",
     .text = "Çeviriyi oyunun üstünde göster",
     .hint = "Kapatırsan oyunda Türkçe yazı çıkmaz, çeviri yalnızca bu pencerede görünür."},
    {.card = PcCard::Text,
     .control = PcControl::Position,
     .section = "overlay",
     .key = "position",
     .text = "Konum",
     .own_handler = true,
     .entries = POSITIONS},
    {.card = PcCard::Text,
     .control = PcControl::Button,
     .text = "Konumu elle ayarla",
     .hint = "Örnek kutuyu ekranda istediğin yere sürükle, Enter ile kaydet.",
     .button = "Sürükle"},
    {.card = PcCard::Text,
     .control = PcControl::Switch,
     .section = "overlay",
     .key = "font_auto",
     .text = "Yazı boyutunu orijinale uydur",
     .hint = "Çeviri, oyundaki/videodaki altyazıyla aynı büyüklükte görünür."},
    {.card = PcCard::Text,
     .control = PcControl::Slider,
     .section = "overlay",
     .key = "font_px",
     .text = "Yazı boyutu",
     .hint = "Otomatik kapalıyken kullanılır.",
     .lo = 16,
     .hi = 72,
     .integer = true,
     .format = px_text},
    {.card = PcCard::Text, .control = PcControl::Colour, .section = "overlay", .key = "color", .text = "Yazı rengi"},
    {.card = PcCard::Text,
     .control = PcControl::Switch,
     .section = "overlay",
     .key = "show_previous",
     .text = "Önceki satırı göster",
     .hint = "Kaçırdığın satır küçük ve soluk görünür."},
    {.card = PcCard::Text,
     .control = PcControl::Switch,
     .section = "overlay",
     .key = "animations",
     .text = "Animasyonlar",
     .hint = "Altyazı yumuşakça belirir ve söner. Zayıf PC'de kapatabilirsin."},

    // Card "Arka plan kutusu".
    {.card = PcCard::Box,
     .control = PcControl::Choice,
     .section = "overlay",
     .key = "bg_mode",
     .text = "Kutu nereyi kaplasın",
     .hint = "Tamamı seçilirse İngilizce altyazı hiç görünmez.",
     .entries = BOX_MODES},
    {.card = PcCard::Box,
     .control = PcControl::Slider,
     .section = "overlay",
     .key = "background",
     .text = "Opaklık",
     .hint = "Kutunun ne kadar koyu olacağı. %0 kutuyu kaldırır, yalnızca gölgeli yazı kalır.",
     .lo = 0,
     .hi = 100,
     .integer = true,
     .format = opacity_text},
    {.card = PcCard::Box, .control = PcControl::Colour, .section = "overlay", .key = "bg_color", .text = "Renk"},
    {.card = PcCard::Box,
     .control = PcControl::Slider,
     .section = "overlay",
     .key = "radius",
     .text = "Köşe yuvarlaklığı",
     .lo = 0,
     .hi = 24,
     .integer = true,
     .format = px_text},
    {.card = PcCard::Box,
     .control = PcControl::Slider,
     .section = "overlay",
     .key = "padding",
     .text = "İç boşluk",
     .lo = 4,
     .hi = 40,
     .integer = true,
     .format = px_text},

    // Card "Ekranda kalma süresi".
    {.card = PcCard::Time,
     .control = PcControl::Slider,
     .section = "overlay",
     .key = "hold_s",
     .text = "Altyazı kaybolduktan sonra",
     .hint = "Orijinal altyazı kalktıktan sonra çeviri bu kadar daha ekranda kalır.",
     .lo = 0,
     .hi = 20,
     .scale = 0.5,
     .format = hold_text},
    {.card = PcCard::Time,
     .control = PcControl::Slider,
     .section = "overlay",
     .key = "max_s",
     .text = "En fazla",
     .hint = "Bir çeviri bundan uzun kalmaz. Sınırsız: altyazı durdukça kalır.",
     .lo = 0,
     .hi = 30,
     .format = max_text},

    // Card "Diğer".
    {.card = PcCard::Other,
     .control = PcControl::Choice,
     .key = "theme",
     .text = "Uygulama teması",
     .hint = "Değiştirince program kendini yeniden başlatır.",
     .own_handler = true,
     .entries = THEMES},
    {.card = PcCard::Other,
     .control = PcControl::Switch,
     .section = "overlay",
     .key = "always_on_top",
     .text = "Her zaman en üstte",
     .hint = "Oyun katmanı arkaya itiyorsa açık tut."},
    {.card = PcCard::Other,
     .control = PcControl::Switch,
     .key = "region2",
     .text = "İkinci altyazı alanı",
     .hint = "Altyazıdan başka sabit bir yazı yeri varsa (görev yazısı, sohbet kutusu, telsiz) onu da ayrıca çevirir. "
             "Kendi çeviri kutusu o alanın üstünde çıkar.",
     .own_handler = true},
    {.card = PcCard::Other, .control = PcControl::AreaPick, .text = "İkinci alanın yeri", .button = "İkinci alanı seç"},
    // Recognition runs on the processor here, beside the subtitle's.
    {.card = PcCard::Other,
     .control = PcControl::Switch,
     .section = "watch",
     .key = "enabled",
     .text = "Ekranda beliren yazıları da çevir",
     .hint = "Görev adı, bildirim gibi ekranın herhangi bir yerinde aniden çıkan yazıyı bulup üstüne çevirisini koyar. "
             "İşlemcide çalışır; zayıf PC'de altyazıyı biraz yavaşlatabilir.",
     .own_handler = true},
    {.card = PcCard::Other,
     .control = PcControl::Switch,
     .key = "fast_mt",
     .text = "Hızlı çeviri",
     .hint = "Çeviri ~%30 hızlanır, kalite çok az düşer.",
     .own_handler = true},
};

}  // namespace

std::span<const PcRow> pc_rows() {
    // The span takes its length from the array, so a new row needs no count updated. The rows live
    // as long as the program, which lets the page keep pointers to them beside the controls it
    // made.
    return ROWS;
}

QString card_title(PcCard card) {
    // Without a default branch, a compiler that checks enum switches can point out a card added to
    // PcCard but not given a title here.
    switch (card) {
    case PcCard::Text: return QStringLiteral("Yazı");
    case PcCard::Box: return QStringLiteral("Arka plan kutusu");
    case PcCard::Time: return QStringLiteral("Ekranda kalma süresi");
    case PcCard::Other: return QStringLiteral("Diğer");
    }
    // Reached only by a value outside the enumerators; the title is then a null string.
    return {};
}

}  // namespace tirven::ui
