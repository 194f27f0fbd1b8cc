/*
 * Builds and fills the group box that shows how a note was cancelled. The constructor lays out the
 * protocol panel above one line with the date and the justification, and leaves the group hidden.
 * exibirNota then reads the query's current row through campoCancelamento and decides the
 * visibility from SITUACAO, while exibirCancelamentoImpresso reuses the texts already in the
 * labels and changes just the height and the panel. Either may follow the other, because
 * exibirNota undoes the fixed height.
 */
#include "edoc_frame/grupo_cancelamento.h"

#include "platform/db/dataset.h"
#include "platform/db/field.h"

#include <QDateTime>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace edoc {

namespace {

// A column the query lacks and a null value both give an empty text, so pages with different
// queries can share the group.
QString campoCancelamento(const db::DataSet& nota, const char* nome)
{
    const db::Field* campo = nota.findField(QString::fromLatin1(nome));
    if (!campo || campo->isNull())
        return {};
    const QVariant valor = campo->value();
    // A date with time keeps its seconds, as in 05/03/2024 14:07:09; a pure date gives 05/03/2024.
    if (valor.typeId() == QMetaType::QDateTime)
        return valor.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (valor.typeId() == QMetaType::QDate)
        return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    // Trimming turns the query's " - " into the "-" that exibirNota compares with.
    return valor.toString().trimmed();
}

QLabel* rotuloValor(QWidget* dono, const char* nome)
{
    auto* rotulo = new QLabel(dono);
    rotulo->setObjectName(QLatin1String(nome));
    rotulo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return rotulo;
}

} // namespace

// PnlProtocolo is initialised first because it is the parent of lblProtocoloCancelamento.
GrupoCancelamento::GrupoCancelamento(QWidget* parent)
    : QGroupBox(QStringLiteral("Cancelamento"), parent), PnlProtocolo(new QFrame(this)),
      lblProtocoloCancelamento(rotuloValor(PnlProtocolo, "lblProtocoloCancelamento")),
      lblDataCancelamento(rotuloValor(this, "lblDataCancelamento")),
      lblJustificativaCancelamento(rotuloValor(this, "lblJustificativaCancelamento")),
      m_rotuloData(new QLabel(QStringLiteral("Data:"), this))
{
    setObjectName(QStringLiteral("GroupCancelamento"));
    lblJustificativaCancelamento->setWordWrap(true);
    PnlProtocolo->setObjectName(QStringLiteral("PnlProtocolo"));
    auto* protocolo = new QFormLayout(PnlProtocolo);
    protocolo->setContentsMargins(0, 0, 0, 0);
    protocolo->addRow(QStringLiteral("Protocolo:"), lblProtocoloCancelamento);
    // One line for the date and the justification, so that both fit when the group is 50 pixels
    // high.
    auto* raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(6, 2, 6, 2);
    raiz->setSpacing(2);
    raiz->addWidget(PnlProtocolo);
    auto* nota = new QHBoxLayout();
    nota->addWidget(m_rotuloData);
    nota->addWidget(lblDataCancelamento);
    nota->addSpacing(12);
    nota->addWidget(new QLabel(QStringLiteral("Justificativa:"), this));
    nota->addWidget(lblJustificativaCancelamento, 1);
    raiz->addLayout(nota);
    setVisible(false);
}

void GrupoCancelamento::exibirNota(const db::DataSet& nota)
{
    const bool cancelada = nota.active() && !nota.isEmpty() && campoCancelamento(nota, "SITUACAO") == QLatin1String("C");
    // A protocol never received reads " - " in the query: shown empty.
    QString protocolo = campoCancelamento(nota, "PROTOCOLO_CANCELAMENTO");
    if (protocolo == QLatin1String("-"))
        protocolo.clear();
    lblProtocoloCancelamento->setText(protocolo);
    lblDataCancelamento->setText(campoCancelamento(nota, "DATA_CANCELAMENTO"));
    // The authority's protocol already carries its date: no empty "Data:" beside it.
    m_rotuloData->setVisible(!lblDataCancelamento->text().isEmpty());
    lblDataCancelamento->setVisible(!lblDataCancelamento->text().isEmpty());
    lblJustificativaCancelamento->setText(campoCancelamento(nota, "JUSTIFICATIVA_CANCELAMENTO"));
    // The whole justification also on hover: a 50-pixel group shows its first line only.
    lblJustificativaCancelamento->setToolTip(lblJustificativaCancelamento->text());
    PnlProtocolo->setVisible(true);
    // Lifts the limits that setFixedHeight(50) leaves after a printed note's cancellation;
    // otherwise the protocol panel would be squeezed into 50 pixels.
    setMinimumHeight(0);
    setMaximumHeight(QWIDGETSIZE_MAX);
    setVisible(cancelada);
}

void GrupoCancelamento::exibirCancelamentoImpresso()
{
    PnlProtocolo->setVisible(false);
    setFixedHeight(50);
    setVisible(true);
}

} // namespace edoc
