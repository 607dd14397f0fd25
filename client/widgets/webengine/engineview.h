#pragma once

#include "client/widgets/webview.h"

class QWebEngineView;

namespace vc {

// A WebView on a QWebEngineView that fills it.
class EngineView : public WebView {
    Q_OBJECT
public:
    explicit EngineView(QWidget* parent);

    void setUrl(const QUrl& url) override;
    void setHtml(const QString& html) override;
    QUrl url() const override;
    void reload() override;
    void runJavaScript(const QString& script, std::function<void(const QVariant&)> done) override;
    void keepToWebAddresses() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWebEngineView* m_view;
};

} // namespace vc
