#pragma once

#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace morvet {

// How long a family keeps a member alive.
enum class Lifetime {
    KeepAlive,  // cached for the whole run once created
    AutoDispose // disposed as soon as the last holder lets go
};

// Providers cached per argument value. Args must compare by value
// (declare `bool operator==(const Args &) const = default;`): two equal
// argument records reach the same provider.
template <class Args, class P>
class Family {
public:
    using Factory = std::function<std::shared_ptr<P>(const Args &)>;

    Family(Factory factory, Lifetime lifetime)
        : m_factory(std::move(factory)), m_lifetime(lifetime) {}

    // The member for args, created when there is none (or it was disposed).
    std::shared_ptr<P> get(const Args &args) {
        prune();
        for (auto &entry : m_entries) {
            if (entry.args == args) {
                if (auto strong = entry.weak.lock())
                    return strong;
            }
        }
        std::shared_ptr<P> created = m_factory(args);
        Entry entry{args, created, m_lifetime == Lifetime::KeepAlive ? created : nullptr};
        m_entries.push_back(std::move(entry));
        return created;
    }

    // The member for args if it is alive, else null (never creates).
    std::shared_ptr<P> peek(const Args &args) const {
        for (const auto &entry : m_entries) {
            if (entry.args == args)
                return entry.weak.lock();
        }
        return nullptr;
    }

    void invalidate(const Args &args) {
        if (auto member = peek(args))
            member->invalidate();
    }

    void invalidateAll() {
        // Copy first: invalidating may release members.
        std::vector<std::shared_ptr<P>> live;
        for (const auto &entry : m_entries) {
            if (auto strong = entry.weak.lock())
                live.push_back(std::move(strong));
        }
        for (auto &member : live)
            member->invalidate();
    }

    // How many members are alive now.
    qsizetype liveCount() const {
        return std::count_if(m_entries.begin(), m_entries.end(),
                             [](const Entry &e) { return !e.weak.expired(); });
    }

private:
    struct Entry {
        Args args;
        std::weak_ptr<P> weak;
        std::shared_ptr<P> keep; // set only for KeepAlive families
    };

    void prune() {
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [](const Entry &e) { return e.weak.expired(); }),
                        m_entries.end());
    }

    Factory m_factory;
    Lifetime m_lifetime;
    std::vector<Entry> m_entries;
};

} // namespace morvet
