// What interrupted owner-only writes of earlier runs left in our private folders ("<name>.XXXXXX"
// copies of the local settings file, the restart record and the remembered folder in the state
// folder, of the upload archive in the cache folder): both programs clear them at start. Any
// thread; call after the local settings file's name is set.
#pragma once

namespace quillet {

void RemoveLeftoverCopies();

}  // namespace quillet
