#pragma once


#include <QFrame>

class QPushButton;

namespace edoc {

// The print panel of both managers, shown instead of the e-document operations for a company that
// prints its notes on paper forms: "Imprime", the cancellations "Integral" and "Formulário",
// "Comprovante" and "Documentos". The manager connects the buttons.
class PainelImpressao : public QFrame
{
    Q_OBJECT
public:
    explicit PainelImpressao(QWidget* parent);

    QPushButton* btnImprimeNota;
    QPushButton* BtnCancelaIntegral;
    QPushButton* BtnCancelaFormulario;
    QPushButton* btnComprovantePy;
    QPushButton* btnDocumentosPy;

    // "Integral", "Documentos" and "Comprovante" take `habilitar`; "Formulário" only while
    // `paginaRomaneio` (the load-list page is active), else it is disabled; with
    // `habilitarCasoException` "Documentos" and "Comprovante" are enabled whatever `habilitar` is.
    void habilitaControlesImpressao(bool habilitar, bool habilitarCasoException, bool paginaRomaneio);
};

} // namespace edoc
