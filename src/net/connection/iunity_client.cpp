#include "net/connection/iunity_client.hpp"

#include <mutex>

namespace quelmark {

namespace {

// A few spare lists are enough: a list is given back as soon as its message is handed over.
constexpr size_t kSpareLists = 4;

struct SpareLists {
    std::mutex mutex;
    std::vector<std::vector<RecordPtr>> lists;
};

SpareLists& Spares() {
    static SpareLists spares;
    return spares;
}

}  // namespace

std::vector<RecordPtr> TakeRecordList() {
    SpareLists& s = Spares();
    std::lock_guard lock(s.mutex);
    if (s.lists.empty()) return {};
    std::vector<RecordPtr> list = std::move(s.lists.back());
    s.lists.pop_back();
    return list;
}

void GiveBackRecordList(std::vector<RecordPtr>&& list) {
    list.clear();
    if (list.capacity() == 0) return;
    SpareLists& s = Spares();
    std::lock_guard lock(s.mutex);
    if (s.lists.capacity() < kSpareLists) s.lists.reserve(kSpareLists);
    if (s.lists.size() < kSpareLists) s.lists.push_back(std::move(list));
}

}  // namespace quelmark
