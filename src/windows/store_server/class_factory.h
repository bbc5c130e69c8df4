#pragma once
// The class object that COM asks for our store's class: it makes VornStore
// instances.

#include "platform/com.h"

namespace trelmox::server {

// The one class factory of the module, queried for `iid` (IUnknown or
// IClassFactory). Each reference it hands out keeps the module loaded.
HRESULT GetStoreClassFactory(REFIID iid, void** object);

}  // namespace trelmox::server
