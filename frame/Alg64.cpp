/*
 * Holds two borrowed record pointers, null after default construction, and returns them unchecked;
 * the destructor frees neither record.
 */
#include "frame/Alg64.h"

Alg64::Alg64() : m_DevSectorGroups_p(nullptr), m_DevParms64_p(nullptr) {}

Alg64::Alg64(DEVSECTORGROUPS* groups, DEVPARMS_64* parms64)
    : m_DevSectorGroups_p(groups), m_DevParms64_p(parms64) {}

DEVSECTORGROUPS* Alg64::GetDevSectorGroups() { return m_DevSectorGroups_p; }

DEVPARMS_64* Alg64::GetDevParms64() { return m_DevParms64_p; }

Alg64::~Alg64() {}
