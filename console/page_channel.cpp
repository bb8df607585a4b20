#include "console/page_channel.h"

#include <utility>

namespace {

struct PageChannel {
    std::function<void(const PageNotice&)> listener;
    PageSaveRequest saveRequest = PageSaveRequest::None;
};

PageChannel& channel() {
    static PageChannel page;
    return page;
}

} // namespace

void listenAsPage(std::function<void(const PageNotice&)> listener) {
    channel() = PageChannel{};
    channel().listener = std::move(listener);
}

void tellPage(const PageNotice& notice) {
    if (channel().listener) channel().listener(notice);
}

void tellPagePlayExtent(int columns, int rows) {
    tellPage({PageNotice::Kind::PlayExtent, {}, columns, rows});
}

void tellPageLanguage(const std::string& language) {
    tellPage({PageNotice::Kind::Language, language});
}

void requestPageSave(PageSaveRequest request) {
    PageSaveRequest& pending = channel().saveRequest;
    if (request == PageSaveRequest::Answered || pending == PageSaveRequest::None) pending = request;
}

PageSaveRequest takePageSaveRequest() {
    return std::exchange(channel().saveRequest, PageSaveRequest::None);
}

void answerPageSave(const std::string& failure) {
    tellPage({PageNotice::Kind::SaveAnswer, failure});
}
