/*
 * Builds the page that shows the program's name, version, purpose and credits, with a button that
 * opens the data folder. The constructor lays everything out once; after that the page only reacts
 * to the button, handing the folder's URL to the callback it was given.
 */
#include "ui/about_page.h"

#include "config/constants.h"
#include "ui/card.h"
#include "ui/object_names.h"
#include "ui/page_helpers.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStringList>

namespace tirven::ui {

QString credits_text() {
    return QStringList{
        QStringLiteral("<b>Açık kaynak bileşenler</b>"),
        QStringLiteral("Çeviri modeli: OPUS-MT tc-big en-tr — Helsinki-NLP / Tatoeba Challenge, "
                       "<a href=\"https://creativecommons.org/licenses/by/4.0/\" style=\"color:#1F5EFF\">CC-BY 4.0</a>"),
        QStringLiteral("Çeviri motoru: Tirven çeviri çalıştırıcısı (dönüştürülmüş model), oneDNN (Apache 2.0), "
                       "SentencePiece (Apache 2.0)"),
        QStringLiteral("Yazı tanıma: RapidOCR / PaddleOCR modelleri (Apache 2.0), ONNX Runtime (MIT)"),
        QStringLiteral("Arayüz: Qt 6 (LGPLv3)"),
        QStringLiteral("Ekran yakalama: XCB (MIT)"),
        QStringLiteral("Kaliteli mod: llama.cpp (MIT), Google Gemma 4 (Apache 2.0)"),
    }
        .join(QStringLiteral("<br>"));
}

AboutPage::AboutPage(std::filesystem::path data_dir, std::function<void(const QUrl&)> open_url)
    : data_dir_(std::move(data_dir)), open_url_(std::move(open_url)) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(16);
    auto* card = new Card(QStringLiteral("Hakkında"));
    card->lay()->addWidget(label(QString::fromLatin1(config::APP_NAME) + u' ' + QString::fromLatin1(config::VERSION)));
    card->lay()->addWidget(label(QStringLiteral("Ekrandaki İngilizce altyazıyı okur ve bu bilgisayarda, internete "
                                                "göndermeden Türkçeye çevirir."),
                                 names::MUTED, true));
    card->lay()->addSpacing(8);
    // Rich text is needed for the bold heading, the line breaks and the link in the credits. The
    // label opens that link itself through Qt's desktop services, not through open_url_.
    QLabel* credits = label(credits_text(), names::MUTED, true, Qt::RichText);
    credits->setOpenExternalLinks(true);
    card->lay()->addWidget(credits);
    // The stretch takes up the spare room, which keeps the button at the end of the card.
    card->lay()->addStretch(1);
    auto* open = new QPushButton(QStringLiteral("Günlük klasörünü aç"));
    card->lay()->addWidget(open, 0, Qt::AlignLeft);
    connect(open, &QPushButton::clicked, this, &AboutPage::open_data_dir);
    lay->addWidget(card, 1);
}

void AboutPage::open_data_dir() {
    // fromLocalFile treats the whole string as a path, so a "#" or "%" in a folder name is not
    // read as URL syntax. open_url_ must hold a callable, since calling an empty std::function
    // throws.
    open_url_(QUrl::fromLocalFile(QString::fromStdString(data_dir_.string())));
}

}  // namespace tirven::ui
