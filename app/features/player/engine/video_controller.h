#pragma once

#include "features/player/engine/i_player.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace morvet {

// The video output of one player: what the screen's video item (MpvVideoItem)
// draws. A player that is not a libmpv player (the test fake) draws black.
class VideoController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player session")
public:
    explicit VideoController(IPlayer *player, QObject *parent = nullptr) : QObject(parent), m_player(player) {}

    IPlayer *player() const { return m_player; }

private:
    QPointer<IPlayer> m_player;
};

} // namespace morvet
