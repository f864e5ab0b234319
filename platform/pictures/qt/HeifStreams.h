#pragma once
// The picture sizes a HEIF file's coded streams announce in their decoder configurations
// (HEVC's sequence parameter sets, AV1's sequence headers). The decoder allocates by these,
// not by the sizes the file's boxes declare, so a file declaring a small picture around a
// huge stream must be measured by its streams.
#include <QByteArray>
#include <QSize>

class QIODevice;

namespace HeifStreams {

// The largest picture (by area) any stream configuration in the file's item properties
// announces; invalid when there is none to read. Reads from the device's position, which is
// left where it was. Sets Readable false when the structure is too large or malformed to
// search (a file no camera writes).
QSize Largest(QIODevice* Device, bool* Readable = nullptr);

// The picture size of one HEVC decoder configuration record or AV1 configuration box's
// payload; invalid when it holds no parameter set that gives one.
QSize FromHevcConfig(const QByteArray& Payload);
QSize FromAv1Config(const QByteArray& Payload);

} // namespace HeifStreams
