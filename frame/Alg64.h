// Alg64: the 64-bit device description (sector groups and the 64-bit
// parameter record). This module stores the pointers for the host only.
#pragma once
#include "frame/DevRecords.h"

class Alg64 {
 public:
  Alg64();
  Alg64(DEVSECTORGROUPS* groups, DEVPARMS_64* parms64);
  virtual DEVSECTORGROUPS* GetDevSectorGroups();
  virtual DEVPARMS_64* GetDevParms64();
  virtual ~Alg64();

 protected:
  DEVSECTORGROUPS* m_DevSectorGroups_p;
  DEVPARMS_64* m_DevParms64_p;
};
