#pragma once

#include <QString>

namespace morvet::schema {

// True when the file at path is one of Morvet's databases: SQLite opens it
// read-only without looking at its journals (nothing is written, no
// companion file is made), its stored version is set, and every table it
// holds is one of Morvet's, "sources" among them. Anything else (no file, a
// file of another format, another program's database) is not. Blocking.
bool isMorvetDatabase(const QString &path);

} // namespace morvet::schema
