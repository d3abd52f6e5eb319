#pragma once

#include <QByteArray>
#include <QString>

// The one way a file that must be a regular one is read (a form, the configuration file). A pipe
// or a device at the path is never waited on: it is opened without blocking, seen not to be a
// regular file, and closed. The name is taken by its bytes (see NativePath), so a name that is not
// UTF-8 still opens.
namespace RegularFile {
// The whole file into *bytes. On failure returns false with the reason in *reason (the system's
// text; "Not a regular file" for a pipe or a device). Running out of memory is left to the caller
// (std::bad_alloc).
bool read(const QString& path, QByteArray* bytes, QString* reason = nullptr);
} // namespace RegularFile
