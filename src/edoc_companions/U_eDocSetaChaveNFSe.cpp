/*
 * Records a verification key typed by the user for an NFS-e in the kit's local database. The
 * note's number is displayed but cannot be edited, and confirming uses it as the RPS number to
 * find the rejected entry. The dialog is accepted through its base class only when the database
 * reports that the key was applied.
 */
#include "edoc_companions/U_eDocSetaChaveNFSe.h"

#include "frame/host_settings.h"
#include "platform/core/error.h"
#include "platform/kit/base_local_nfse.h"
#include "platform/ui/message_dialogs.h"

#include <QDate>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>

TF_eDocSetaChaveNFSe::TF_eDocSetaChaveNFSe(QWidget* parent) : TFilter(parent)
{
    setObjectName(QStringLiteral("F_eDocSetaChaveNFSe"));
    setWindowTitle(QStringLiteral("Informe Chave NFSe"));
    auto* layout = new QFormLayout(clientArea());
    auto* explicacao = new QLabel(
        QStringLiteral("É necessário informar manualmente a chave da nota consultada na prefeitura. Porque por algum "
                       "motivo a prefeitura não retornou essa chave da nota que é composta por 8 letras separadas por "
                       "um hifen, por exemplo: ABCD-XYZW"),
        clientArea());
    explicacao->setWordWrap(true);
    layout->addRow(explicacao);
    edNFSe = new QLineEdit(clientArea());
    edNFSe->setObjectName(QStringLiteral("edNFSe"));
    // The number decides which RPS receives the key, so the user may see it but neither change nor
    // focus it.
    edNFSe->setEnabled(false);
    edNFSe->setFocusPolicy(Qt::NoFocus);
    layout->addRow(QStringLiteral("NFSe"), edNFSe);
    edChave = new QLineEdit(clientArea());
    edChave->setObjectName(QStringLiteral("edChave"));
    // Typed in upper case.
    connect(edChave, &QLineEdit::textEdited, edChave, [this](const QString& texto) {
        // setText moves the cursor to the end, so its position is saved and restored to allow
        // typing in the middle of the key. textEdited fires only for user edits, so this setText
        // does not call the handler again.
        const int posicao = edChave->cursorPosition();
        edChave->setText(texto.toUpper());
        edChave->setCursorPosition(posicao);
    });
    layout->addRow(QStringLiteral("Informe Chave Consultada na Prefeitura"), edChave);
    resize(460, 200);
}

TF_eDocSetaChaveNFSe::~TF_eDocSetaChaveNFSe() = default;

QString TF_eDocSetaChaveNFSe::arquivoBaseLocal()
{
    // The installation's folder may be read-only: without a file of its own the table lives in the
    // user's configuration folder.
    const QSettings ini(frame::configFile(QStringLiteral("mdfe.ini")), QSettings::IniFormat);
    const QString arquivo = ini.value(QStringLiteral("EdocNFSe/Arquivo")).toString();
    return arquivo.isEmpty() ? QDir(frame::userConfigFolder()).filePath(QStringLiteral("EdocNFSe.db")) : arquivo;
}

void TF_eDocSetaChaveNFSe::B_OKClick()
{
    const QString chave = edChave->text();
    const QString rps = edNFSe->text().trimmed();
    // Eight characters is a minimum, not a format check: "ABCD-XYZW" has nine and passes, as does
    // "ABCDXYZW". A missing RPS number is refused with the same message.
    if (chave.size() < 8 || rps.isEmpty()) {
        ui::information(QStringLiteral("Informe a chave!"));
        throw platform::Abort();
    }
    kit::BaseLocalNFSe base(arquivoBaseLocal());
    // The result is compared with 0 to detect that no rejected RPS matched. The Abort then skips
    // the base class's confirmation below.
    if (base.aplicarChave(rps, chave, QDate::currentDate()) == 0) {
        // Nothing was recorded: saying "applied" would hide it.
        ui::warning(QStringLiteral("Nenhum RPS rejeitado com o número %1 foi encontrado: a chave não foi aplicada.")
                        .arg(rps));
        throw platform::Abort();
    }
    ui::information(QStringLiteral("Ok, chave aplicada!"));
    TFilter::B_OKClick();
}
