// The kit-mode manager's panels as the routines of edoc_core fill them, and the utilities the form
// offers its pages and its host: each hands over to its routine.
#include "edoc/U_eDoc_Nativo.h"

#include "edoc_core/certificado_manager.h"
#include "edoc_core/consultas_manager_nativo.h"
#include "edoc_core/relatorio_abastecimento.h"
#include "forms/print_or_preview.h"
#include "platform/db/field.h"
#include "platform/db/query.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextOption>

using edoc::TipoPagina;

// --- status, contingency and certificate panels ---------------------------------------------------

void TF_eDoc_Nativo::setLabel22(const QString& texto)
{
    Label22->setText(texto);
}

void TF_eDoc_Nativo::setLblSefaz(const QString& texto)
{
    lblSefaz->setText(texto);
}

void TF_eDoc_Nativo::setLblScan(const QString& texto)
{
    lblScan->setText(texto);
}

void TF_eDoc_Nativo::setGroupBoxMotivoContingenciaVisivel(bool visivel)
{
    GroupBoxMotivoContingencia->setVisible(visivel);
}

void TF_eDoc_Nativo::limparMotivoContingencia()
{
    // Index -1 leaves no entry chosen, so a reason picked earlier does not carry over.
    ComboBoxMotivoContingencia->setCurrentIndex(-1);
}

void TF_eDoc_Nativo::setLblAmbiente(const QString& texto)
{
    lblAmbiente->setText(texto);
}

void TF_eDoc_Nativo::setLblInfoCertificado(const QString& texto)
{
    lblInfoCertificado->setText(texto);
}

void TF_eDoc_Nativo::setLblInfoDataCertificado(const QString& data)
{
    lblInfoDataCertificado->setText(data);
}

void TF_eDoc_Nativo::destacarDataCertificado()
{
    // palette() gives a copy: the label turns red only with the setPalette below, and its other
    // colours stay as they were.
    QPalette vermelho = lblInfoDataCertificado->palette();
    vermelho.setColor(QPalette::WindowText, QColor(Qt::red));
    lblInfoDataCertificado->setPalette(vermelho);
}

void TF_eDoc_Nativo::VerificaVencimentoCertificado(const QString& tipo)
{
    ::VerificaVencimentoCertificado(tipo, {spdNFe, spdCTe, spdMDFe}, codigoEmpresaPagina(), *this);
}

// --- communication-failure panel ------------------------------------------------------------------

void TF_eDoc_Nativo::setPainelFalhaComunicacao(bool visivel, const ApresentacaoFalha& apresentacao)
{
    // Starts from the memo's own font, so the family stays and only size and weight follow
    // `apresentacao`; tamanhoFonte must be above zero, as Qt refuses other point sizes.
    QFont fonte = MemoMensagemFalhaComunicacao->font();
    fonte.setPointSize(apresentacao.tamanhoFonte);
    fonte.setBold(apresentacao.negrito);
    MemoMensagemFalhaComunicacao->setFont(fonte);
    // A plain text edit has no alignment of its own, so it goes through the document's default
    // text option and holds for the whole message. The option is a copy and counts only once set
    // back.
    QTextOption opcao = MemoMensagemFalhaComunicacao->document()->defaultTextOption();
    opcao.setAlignment(apresentacao.centralizado ? Qt::AlignHCenter : Qt::AlignLeft);
    MemoMensagemFalhaComunicacao->document()->setDefaultTextOption(opcao);
    MemoMensagemFalhaComunicacao->setPlainText(apresentacao.texto);
    // Visibility comes last, so the panel appears with its text and font in place; with `visivel`
    // false the memo is still rewritten.
    pnlStatusComunicacaoManager->setVisible(visivel);
}

void TF_eDoc_Nativo::setCaixasManagerVisiveis(bool visiveis)
{
    GroupBoxProgresso->setVisible(visiveis);
    GroupBoxEdoc->setVisible(visiveis);
}

void TF_eDoc_Nativo::habilitarBotoesAcao(bool habilitar)
{
    habilitarBotoesOperacao(habilitar, true);
}

bool TF_eDoc_Nativo::verificarCertificadoVencido(const QString& texto)
{
    return ::verificarCertificadoVencido(texto, *this);
}

void TF_eDoc_Nativo::exibirFalhaComunicacao(bool visivel, const QString& texto)
{
    ::exibirFalhaComunicacao(visivel, texto, *this);
}

// --- the fiscal-document server's modes -----------------------------------------------------------

void TF_eDoc_Nativo::retornaModoCTe(QString& result)
{
    ComboModoQt combo(*comboModo);
    result = ::retornaModoCTe(*m_clienteManager, combo, *this);
}

void TF_eDoc_Nativo::buscarNumeracaoAutomatica(const QString& tipo, QString& valor)
{
    valor = ::buscarNumeracaoAutomatica(*m_clienteManager, tipo);
}

// --- retained ICMS-ST control ---------------------------------------------------------------------

void TF_eDoc_Nativo::Q_VerificaControleBeforeOpen()
{
    const db::DataSet* romaneio = pagina(TipoPagina::Romaneio).queryPrincipal();
    // No query, a closed one, an empty one or a missing field all end in a null pointer, and the
    // routine then receives an invalid QVariant instead of a note number.
    const db::Field* saida = romaneio && romaneio->active() && !romaneio->isEmpty()
                                 ? romaneio->findField(QStringLiteral("SEQUENCIAL_NOTA_SAIDA"))
                                 : nullptr;
    ::Q_VerificaControleBeforeOpen(*Q_VerificaControle, saida ? saida->value() : QVariant());
}

// --- manager utilities ----------------------------------------------------------------------------

QDateTime TF_eDoc_Nativo::fDataServidor() const
{
    // Without the :: this would call itself without end, as the member has the free function's
    // name and parameters; the one-line utilities below need it for the same reason.
    return ::fDataServidor();
}

QDateTime TF_eDoc_Nativo::ServerDate() const
{
    return ::ServerDate();
}

QString TF_eDoc_Nativo::GetNomeDiretorioTemp() const
{
    return ::GetNomeDiretorioTemp();
}

bool TF_eDoc_Nativo::VerificaBO(int AID_NFe) const
{
    return ::VerificaBO(AID_NFe);
}

bool TF_eDoc_Nativo::semTitulosEmAberto() const
{
    return ::semTitulosEmAberto();
}

bool TF_eDoc_Nativo::cteTemRecebimento(double id_cte) const
{
    return ::cteTemRecebimento(id_cte);
}

bool TF_eDoc_Nativo::buscarEmpresaModeloMDFe(double id_mdfe, double& empresa, QString& modelo) const
{
    return ::buscarEmpresaModeloMDFe(id_mdfe, empresa, modelo);
}

void TF_eDoc_Nativo::previewAbastecimentoViagem(bool p_imprimir)
{
    FormularioAbastecimento formulario;
    formulario.selecionarCTe = [this] {
        QList<double> ids;
        db::Query* selecao = selecionarCTe();
        // An empty selection gives an empty list. The walk ends at eof, so the selection's cursor
        // no longer stands on a CT-e afterwards.
        for (selecao->first(); !selecao->eof(); selecao->next())
            ids << selecao->fieldByName(QStringLiteral("id_cte")).asFloat();
        return ids;
    };
    formulario.travarBotoes = [this](bool travar) {
        // A count and not a flag, so locks can overlap: from 0, true gives 1 and false gives 0;
        // with another lock held it goes 1, 2, 1 and that one stays counted. Each true therefore
        // needs its false.
        m_bloqueios += travar ? 1 : -1;
        aplicarBloqueio();
    };
    // The flag here is a fixed false: `p_imprimir` does not reach this callback but goes straight
    // to the routine below.
    formulario.preview = [this](report::Report& relatorio) { forms::printOrPreview(relatorio, false, this); };
    ::previewAbastecimentoViagem(p_imprimir, formulario);
}
