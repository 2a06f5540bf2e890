#pragma once
// The price list attached to the product connection, for the passes of the bulk engine that read
// it: where both are embedded files and this build may register SQL functions on the product
// file's connection, a chunk's rows go from one file into the other's statements without passing
// through the program. Elsewhere (a server, an Access file, a build with SQLite inside Qt, a
// preview holding its transaction open) nothing is attached and the engine reads the rows itself.
#include "merge/MergeContext.h"

namespace velthorn::merge {

class AttachedList {
  public:
    // `allowed`: false keeps the engine on reading the rows itself (tests compare the two).
    AttachedList(MergeContext& context, bool allowed);
    // Detaches where it still can; an error on its way out is left to the failure path.
    ~AttachedList();
    AttachedList(const AttachedList&) = delete;
    AttachedList& operator=(const AttachedList&) = delete;

    bool active() const { return active_; }
    // Ends the product connection's batch, so that the price list's own connection may write
    // and commit (a reader of the file in an open transaction would hold its commit up).
    void LetGo();
    // Detaches at the end of a pass; errors are raised.
    void Finish();

  private:
    MergeContext& ctx_;
    bool active_ = false;
};

}  // namespace velthorn::merge
