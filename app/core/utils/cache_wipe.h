#pragma once

#include <QString>

namespace morvet {

// Deletes everything inside folder, best effort, and keeps the folder itself.
// No symbolic link is followed: a link inside the folder is removed as a link,
// its target stays. Fails (AppError) before deleting anything when folder is
// itself a link, or does not lie inside allowedRoot (both compared as
// canonical paths), or cannot be listed. Blocking: run it off the UI thread.
void wipeFolderContents(const QString &folder, const QString &allowedRoot);

} // namespace morvet
