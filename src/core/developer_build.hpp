#pragma once
// QM_DEVELOPER_BUILD: set for developer builds (every debug build, or by the build settings).
// Development-only tools and sign-ins exist only there.
#if !defined(NDEBUG) && !defined(QM_DEVELOPER_BUILD)
#define QM_DEVELOPER_BUILD 1
#endif

