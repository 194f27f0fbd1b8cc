#pragma once

#include <QGroupBox>

class QFrame;
class QLabel;

namespace db {
class DataSet;
}

namespace edoc {

// The cancellation group of the NF-e page (`GroupCancelamento`), shared by both managers: for a
// cancelled note its cancellation protocol with the authority's date (`PnlProtocolo`) and, when the
// page's query has them, the note's cancellation date and justification. Hidden for any other note.
class GrupoCancelamento : public QGroupBox
{
    Q_OBJECT
public:
    explicit GrupoCancelamento(QWidget* parent);

    QFrame* PnlProtocolo;
    QLabel* lblProtocoloCancelamento;
    QLabel* lblDataCancelamento;
    QLabel* lblJustificativaCancelamento;

    // The group for the current row of the page's query: visible exactly when its SITUACAO is
    // "C", filled from PROTOCOLO_CANCELAMENTO, DATA_CANCELAMENTO and JUSTIFICATIVA_CANCELAMENTO
    // where the query has them, the protocol panel shown at the group's own height.
    void exibirNota(const db::DataSet& nota);
    // After a note printed on a form was cancelled: no protocol from the authority, so the group
    // shows without its protocol panel, 50 pixels high.
    void exibirCancelamentoImpresso();

private:
    // "Data:", shown only beside a date.
    QLabel* m_rotuloData;
};

} // namespace edoc
