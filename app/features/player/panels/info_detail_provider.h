#pragma once

// The information panel's data: the catalogue entry of the title it
// describes and the panel's detail of it. A family kept per argument record
// while a holder (the panel's model) keeps its shared pointer; each member
// builds again when its catalogue item or its source takes a new value.

#include "core/state/provider.h"
#include "features/sources/media_detail.h"
#include "features/sources/media_item.h"

#include <QHashFunctions>
#include <QString>

#include <memory>
#include <optional>

namespace morvet {

// What to describe: the source, the stream id of the item and its kind (an
// episode is described by its series: the queue's source and series id).
struct InfoDetailArgs {
    QString sourceId;
    QString id;
    MediaKind kind = MediaKind::Movie;
    bool operator==(const InfoDetailArgs &) const = default;
    friend size_t qHash(const InfoDetailArgs &a, size_t seed = 0) {
        return qHashMulti(seed, a.sourceId, a.id, int(a.kind));
    }
};

struct InfoDetail {
    MediaItem item;                   // the catalogue entry
    std::optional<MediaDetail> detail; // the panel's, none without one
};

// None when the item is not in the catalogue; the item without a detail
// when its source is gone, for M3U and direct sources, for other kinds and
// when the panel's detail request fails (that failure is swallowed). A
// failure to read the catalogue item or the source is the provider's error.
using InfoDetailProviderPtr = std::shared_ptr<AsyncProvider<std::optional<InfoDetail>>>;
InfoDetailProviderPtr infoDetailProvider(const InfoDetailArgs &args);

} // namespace morvet
