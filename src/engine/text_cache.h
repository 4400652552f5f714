#pragma once
// English text to Turkish text, at most 800 entries, oldest first; an insert (and a touch)
// makes a key the newest, and the oldest entry goes when the limit is passed.
#include <QHash>
#include <QString>

#include <list>
#include <optional>
#include <utility>

namespace tirven::engine {

class TextCache {
public:
    static constexpr std::size_t LIMIT = 800;

    // The value, without changing the order.
    std::optional<QString> find(const QString& key) const {
        const auto it = index_.constFind(key);
        if (it == index_.constEnd()) return std::nullopt;
        return it.value()->second;
    }
    bool contains(const QString& key) const { return index_.contains(key); }
    // Makes an existing key the newest.
    void touch(const QString& key) {
        const auto it = index_.constFind(key);
        if (it != index_.constEnd()) entries_.splice(entries_.end(), entries_, it.value());
    }
    void put(const QString& key, const QString& value) {
        if (const auto it = index_.constFind(key); it != index_.constEnd()) {
            it.value()->second = value;
            touch(key);
        } else {
            index_.insert(key, entries_.insert(entries_.end(), {key, value}));
        }
        if (entries_.size() > LIMIT) {
            index_.remove(entries_.front().first);
            entries_.pop_front();
        }
    }
    void clear() {
        entries_.clear();
        index_.clear();
    }
    std::size_t size() const { return entries_.size(); }

private:
    using Entries = std::list<std::pair<QString, QString>>;
    Entries entries_;
    QHash<QString, Entries::iterator> index_;
};

}  // namespace tirven::engine
