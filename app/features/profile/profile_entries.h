#pragma once

#include "core/state/provider.h"
#include "features/sources/iptv_source.h"
#include "features/sources/source_failure.h"
#include "features/sources/xtream_api.h"

#include <QList>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace morvet {

// One card of the profile screen: a source, and for a panel source the
// account its panel reports, or why asking for it failed.
struct ProfileEntry {
    IptvSourcePtr source;
    std::optional<XtreamAccountInfo> info;
    std::optional<SourceFailure> error;
};

// Asks the panel of a panel source for its account (other sources give an
// entry with the source only). A failure is kept in the entry, never thrown.
// A reply that holds no account ("user_info" missing: an HTML page, a text,
// an error object) and a reply that refuses the user name and password are
// failures too, not an account.
QCoro::Task<ProfileEntry> profileEntryOf(XtreamApi &api, IptvSourcePtr source);

// The entries of every source in the order of the source list, asked one
// after another. Held while someone holds it: the last holder dropping it
// drops the accounts, and the next screen asks the panels again. It follows
// the source list.
std::shared_ptr<AsyncProvider<QList<ProfileEntry>>> profileEntriesProvider();

} // namespace morvet
