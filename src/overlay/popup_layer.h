#pragma once
// The popup layer: a click-through window over the whole primary screen that shows the screen
// watcher's translations in dark framed boxes right over the English text they translate.
#include "overlay/layer_window.h"
#include "watcher/popup_item.h"

#include <QList>
#include <QRectF>
#include <QTextDocument>
#include <memory>
#include <vector>

namespace tirven::overlay {

class PopupLayer : public LayerWindow {
    Q_OBJECT
public:
    struct Item {
        QRectF box;                          // layer coordinates
        std::unique_ptr<QTextDocument> doc;  // with its text width set
    };

    explicit PopupLayer(LayerDeps deps = desktop_deps());

    // What is drawn, in the order of the popup items (a later box over an earlier one).
    const std::vector<Item>& items() const { return items_; }

public slots:
    // Replaces the whole picture; an empty list hides the layer.
    void set_items(const QList<tirven::watcher::PopupItem>& items);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<Item> items_;
};

}  // namespace tirven::overlay
