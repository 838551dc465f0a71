#include "MpvBackend.h"

#include "Errors.h"

struct MpvBackend::Private {};

MpvBackend::MpvBackend() : d(std::make_unique<Private>()) {}
MpvBackend::~MpvBackend() = default;
void MpvBackend::setDisplay(QWidget*) {}
MediaInfo MpvBackend::load(const QByteArray&) { throw EMCIDeviceError(QStringLiteral("原因不明のｴﾗｰ")); }
void MpvBackend::unload() {}
void MpvBackend::setPaused(bool) {}
void MpvBackend::seek(int) {}
int MpvBackend::position() { return 0; }
bool MpvBackend::atEnd() { return false; }
