// The small MFC value types the SDK's interfaces carry: CString, CSize, CObject.
#pragma once
