#pragma once

// The artwork server behind scripts/try: channel logos, posters, backdrops,
// episode stills and TMDB images of the generated catalogue, drawn on request
// (a colour that stays with the item, its title and year) as PNG or JPEG in
// the sizes the addresses ask for. Addresses under "/missing/" answer 404 and
// those under "/broken/" bytes that are no image, so that the fallbacks show.
// It runs on its own thread (drawing takes a few milliseconds an image) on
// 127.0.0.1 with a port chosen by the system.

#include <QString>

#include <memory>

namespace morvet::trytool {

class Catalogue;

class ArtworkServer {
public:
    // The catalogue must outlive the server; it is only read.
    explicit ArtworkServer(const Catalogue &catalogue);
    ~ArtworkServer();
    ArtworkServer(const ArtworkServer &) = delete;
    ArtworkServer &operator=(const ArtworkServer &) = delete;

    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace morvet::trytool
