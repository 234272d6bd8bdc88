/*
 * Keeps one process-wide provider in a function-local static, so the user name reads as empty text
 * until one is installed.
 */
#include "service/VKSession.h"

namespace {

std::function<QString()>& provider() {
    static std::function<QString()> p;
    return p;
}

} // namespace

QString VKSession::userName() {
    return provider() ? provider()() : QString();
}

void VKSession::setUserNameProvider(std::function<QString()> p) {
    provider() = std::move(p);
}
