/*
 * Keeps a bounded list of keys in order of use, and saves and restores it as text. The list order_
 * runs from least to most recent, while index_ maps each key to its place there; both must change
 * together. Going over the maximum removes a whole share of the oldest keys at once, and put()
 * hands those back to the caller. NativeLRU itself only checks the limits, makes the lists and
 * releases them.
 */
#include "host/core/NativeLRU.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "runtime/NumberText.h"

namespace host {

namespace {
// Bumped when the text form changes; an older form then reads as damaged and the list starts empty.
constexpr std::string_view kTextHeader = "LRU1 ";
}  // namespace

runtime::TableRef RecencyList::put(const std::string& key) {
    if (released_) return nullptr;
    if (auto it = index_.find(key); it != index_.end()) {
        // Moving the node leaves its iterator valid, so index_ needs no change.
        order_.splice(order_.end(), order_, it->second);
        return nullptr;
    }
    append(key);
    if (order_.size() <= maxSize_) return nullptr;
    // With a maximum of 10 and 25 percent, the 11th key gives floor(2.75) = 2 removals and leaves
    // 9.
    auto share = static_cast<size_t>(std::floor(static_cast<double>(order_.size()) * clearPercentage_ / 100.0));
    // At least one key goes even at 0 percent, and the key just added stays even at 100.
    size_t count = std::min(std::max<size_t>(share, 1), order_.size() - 1);
    auto removed = runtime::Table::make();
    for (size_t i = 0; i < count; ++i) {
        removed->append(order_.front());
        // Must come before pop_front(), which destroys the key it reads.
        index_.erase(order_.front());
        order_.pop_front();
    }
    return removed;
}

void RecencyList::eraseItem(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return;
    order_.erase(it->second);
    index_.erase(it);
}

// Only looks: asking for a key does not make it more recent.
bool RecencyList::exists(const std::string& key) const { return index_.count(key) > 0; }

// "LRU1 <count>\n", then each key, least recent first, as "<byte length>:<key>\n": any byte may be in a key.
std::string RecencyList::toString() const {
    if (released_) return {};
    std::string out(kTextHeader);
    out += std::to_string(order_.size()) + "\n";
    for (const auto& key : order_) out += std::to_string(key.size()) + ":" + key + "\n";
    return out;
}

bool RecencyList::fromString(const std::string& text) {
    if (released_) return false;
    // The old content goes first, so a damaged text leaves an empty list, never a mixture.
    clear();
    auto damaged = [this] {
        clear();
        return false;
    };
    auto readNumber = [&](size_t& pos, char end, size_t& value) {
        size_t start = pos;
        value = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            // Stops before the next digit could overflow value * 10 + 9.
            if (value > (SIZE_MAX - 9) / 10) return false;
            value = value * 10 + static_cast<size_t>(text[pos] - '0');
            ++pos;
        }
        if (pos == start || pos >= text.size() || text[pos] != end) return false;
        ++pos;
        return true;
    };
    if (text.compare(0, kTextHeader.size(), kTextHeader) != 0) return damaged();
    size_t pos = kTextHeader.size();
    size_t count = 0;
    if (!readNumber(pos, '\n', count)) return damaged();
    for (size_t i = 0; i < count; ++i) {
        size_t length = 0;
        if (!readNumber(pos, ':', length)) return damaged();
        // The length is checked against what is left, so adding it to `pos` cannot wrap or pass
        // the end.
        if (length > text.size() - pos || text.size() - pos - length < 1 || text[pos + length] != '\n')
            return damaged();
        std::string key = text.substr(pos, length);
        pos += length + 1;
        // Our own text never repeats a key: one that does was not written by us.
        if (index_.count(key)) return damaged();
        append(key);
    }
    if (pos != text.size()) return damaged();
    // Saved under a larger maximum: the most recent keys stay.
    while (order_.size() > maxSize_) {
        index_.erase(order_.front());
        order_.pop_front();
    }
    return true;
}

void RecencyList::release() {
    clear();
    // Stays set: from then on put() and fromString() store nothing and toString() is empty.
    released_ = true;
}

void RecencyList::clear() {
    order_.clear();
    index_.clear();
}

// The key must not be listed yet; a second node would leave the first one without an index entry.
void RecencyList::append(const std::string& key) {
    order_.push_back(key);
    index_[key] = std::prev(order_.end());
}

std::shared_ptr<LruList> NativeLRU::doCreateInstance(double maxSize, double clearPercentage) {
    // Written as a negation so that NaN is caught too; the same holds for the percentage, where
    // NaN becomes 0.
    if (!(maxSize >= 1)) {
        host_.write("LRU.createInstance: invalid maximum size " + runtime::numberText(maxSize) + ", using 1");
        maxSize = 1;
    }
    if (!(clearPercentage >= 0 && clearPercentage <= 100)) {
        double clamped = clearPercentage > 100 ? 100 : 0;
        host_.write("LRU.createInstance: invalid clear percentage " + runtime::numberText(clearPercentage) +
                    ", using " + runtime::numberText(clamped));
        clearPercentage = clamped;
    }
    // Beyond any real use, and keeps the conversion defined.
    maxSize = std::min(maxSize, 1e12);
    // The conversion drops a fraction: 2.7 gives a maximum of 2.
    return std::make_shared<RecencyList>(static_cast<size_t>(maxSize), clearPercentage);
}

void NativeLRU::doRelease(const std::shared_ptr<LruList>& list) {
    // A null list or one of another type is left alone.
    if (auto own = std::dynamic_pointer_cast<RecencyList>(list)) own->release();
}

}  // namespace host
