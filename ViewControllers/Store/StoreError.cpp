/*
 * Defines both error domains; store() always sets kStoreDomain, so isStoreError can tell store
 * errors apart by code alone.
 */
#include "ViewControllers/Store/StoreError.h"

namespace zelvo {

const QString StoreError::kApplicationDomain = QStringLiteral("YOUR_ERROR_DOMAIN");
const QString StoreError::kStoreDomain = QStringLiteral("ZelvoStore");

StoreError StoreError::store(Code c, QString description, QString failureReason, QString detail) {
  return StoreError{kStoreDomain, c, std::move(description), std::move(failureReason), std::move(detail)};
}

}  // namespace zelvo
