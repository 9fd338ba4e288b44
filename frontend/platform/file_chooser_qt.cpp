#include "frontend/platform/file_chooser_qt.h"

#include <QFileDialog>

namespace {

QString text(const char* s) {
    return QString::fromUtf8(s ? s : "");
}

} // namespace

std::string file_chooser_qt::choose(const file_dialog_info_t& info) {
    QString& last = last_paths[info.default_suffix];
    QFileDialog dialog(window, text(info.title), last);
    // Qt's own dialog: a desktop's native one would run outside our event
    // loop's sight, and the tick must not run while it is open.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(QString("%1 (%2)").arg(text(info.filter_name), text(info.patterns)));
    dialog.setDefaultSuffix(text(info.default_suffix));
    if (info.save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::string();
    last = dialog.selectedFiles().first();
    return last.toUtf8().toStdString();
}
