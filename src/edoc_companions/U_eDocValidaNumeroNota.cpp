/*
 * Asks the user to type a note number and accepts it only if it equals the expected v_numero_nota.
 * Empty text, text that is not a number and a different number each show their own error and abort
 * before the base class's confirmation is reached.
 */
#include "edoc_companions/U_eDocValidaNumeroNota.h"

#include "platform/core/error.h"
#include "platform/ui/message_dialogs.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

TF_eDocValidaNumeroNota::TF_eDocValidaNumeroNota(QWidget* parent) : TFilter5(parent)
{
    setObjectName(QStringLiteral("F_eDocValidaNumeroNota"));
    setWindowTitle(QStringLiteral("Formulário de Confirmação"));
    auto* grupo = new QGroupBox(QStringLiteral("Informe o Número da Nota"), clientArea());
    auto* campos = new QFormLayout(grupo);
    Edit1 = new QLineEdit(grupo);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    campos->addRow(QStringLiteral("Número"), Edit1);
    auto* layout = new QVBoxLayout(clientArea());
    layout->addWidget(grupo);
    resize(320, 140);
}

void TF_eDocValidaNumeroNota::SpeedButton2Click()
{
    const QString digitado = Edit1->text().trimmed();
    if (digitado.isEmpty()) {
        ui::error(QStringLiteral("É necessário informar o número da Nota!"));
        Edit1->setFocus();
        throw platform::Abort();
    }
    bool numero = false;
    const double valor = digitado.toDouble(&numero);
    if (!numero) {
        ui::error(QStringLiteral("'%1' não é um número válido.").arg(digitado));
        Edit1->setFocus();
        throw platform::Abort();
    }
    if (valor != v_numero_nota) {
        // The 'f' format with no decimals shows the expected number in full; the default would
        // turn 1234567 into "1.23457e+06".
        ui::error(QStringLiteral("O Número de Documento informado (%1) não corresponde com a Sequencia correta de "
                                 "Numeração das Notas (%2). Por favor, verifique!")
                      .arg(Edit1->text(), QString::number(v_numero_nota, 'f', 0)));
        throw platform::Abort();
    }
    TFilter5::SpeedButton2Click();
}
