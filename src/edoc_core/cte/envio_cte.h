#pragma once

#include "edoc_core/U_ControleTipoDocumento.h"
#include "edoc_core/exibir_log.h"
#include "edoc_core/retorno_manager.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace db {
class DataSet;
} // namespace db

namespace kit {
class IKitCTe;
} // namespace kit

// What the CT-e page knows at the moment of a send or a resolve.
struct OpcoesEnvioCTe
{
    // The issue mode chosen in the mode list (obterFormaEmissaoCTe): 1 Normal, 5 FS-DA, ...
    TFormaEmissao formaEmissao{1, QStringLiteral("Normal")};
    QString motivoContingencia;
    // Whether the load list in view has trip CT-e (Q_VerificaFat_NFe_CTe has rows): only then are
    // the outbound notes of the selected CT-e checked.
    bool romaneioComViagem = false;
};

// The checks before a CT-e send ("E") or resolve ("R") over the selection of key list 1 (`selecao`
// holds its rows). Every check runs; each failing one adds its warning, in order. Empty: the
// operation may go on.
QStringList verificaSelecaoEnvioCTe(const QString& operacao, const db::DataSet& selecao, const OpcoesEnvioCTe& opcoes);

// Whether "Resolve" may run over the selection: only in the normal issue mode and by
// verificaSelecaoEnvioCTe("R"), each refusal warned through `avisar`.
bool podeResolverCTe(const db::DataSet& selecao, const OpcoesEnvioCTe& opcoes,
                     const std::function<void(const QString&)>& avisar);

// The CT-e send and resolve of the kit-mode manager, through the kit's CT-e component. No window
// is needed: the page hands over its selection, the order its grid shows and what it knows.
class EnvioCTe
{
public:
    EnvioCTe(kit::IKitCTe& spdCTe, IExibirLog& log);

    // Sends the CT-e of `selecao` (ID_CTE, CHAVE_ACESSO, NUMERO_DOCUMENTO) one by one, in the
    // order of the ids in `ordemExibicao` (the grid's rows; ids not selected are skipped). A CT-e
    // whose tags fail is not sent; the next one is. A failure before the answer of a CT-e is read
    // ends the send and propagates (CT-e sent before keep their results); a failure while storing
    // one answer is logged in red and the send goes on. Returns the last CT-e's result.
    TRetornoManager enviarLoteCTe(db::DataSet& selecao, const QList<int>& ordemExibicao, const OpcoesEnvioCTe& opcoes);

    // "Envia" as the page runs it: the checks of verificaSelecaoEnvioCTe("E"), each warning through
    // `avisar` and nothing sent nor written (no value); then `aoIniciar` (the page clears its log)
    // and the send.
    std::optional<TRetornoManager> enviarSelecao(db::DataSet& selecao, const QList<int>& ordemExibicao,
                                                 const OpcoesEnvioCTe& opcoes,
                                                 const std::function<void(const QString&)>& avisar,
                                                 const std::function<void()>& aoIniciar = {});
    // "Resolve": refused outside the normal issue mode and by verificaSelecaoEnvioCTe("R"), with
    // their warnings (false); otherwise every CT-e of the selection is resolved, one empty line
    // after each.
    bool resolverSelecao(db::DataSet& selecao, const OpcoesEnvioCTe& opcoes,
                         const std::function<void(const QString&)>& avisar);

    // Asks the authority for the CT-e by its key and stores a final answer; a failure is logged in
    // red. A CT-e issued in EPEC or FS-DA that the authority does not know yet is transmitted as it
    // was signed and printed (its DACTE travels with the goods), never put back in typing.
    void resolverCTe(int id_cte, const QString& chave, TRetornoManager& resultado);
    void consultarCTe(const QString& chave, TRetornoManager& resultado, double id_cte);

private:
    // An answer of the authority to a CT-e sent: its file stored when the kit kept the CT-e under
    // that key, interpreted under `modo` and applied (typing only with `permitirDigitacao`), and
    // logged. A failure is logged in red; the result as far as it was made is returned.
    TRetornoManager aplicarRespostaEnvio(int id_cte, const QString& chave, TRetornoManager lido, const QString& modo,
                                         bool permitirDigitacao);

    kit::IKitCTe& m_spdCTe;
    IExibirLog& m_log;
};
