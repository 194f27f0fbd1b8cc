#include "edoc_kit/U_eDoc_Nativo.h"

#include "edoc_kit/edoc_pagina_dfe_nativa.h"
#include "edoc_kit/edoc_operacoes_cte.h"
#include "edoc_frame/pagina_cte.h"
#include "edoc_frame/pagina_dfe.h"
#include "edoc_kit/edoc_pagina_mdfe.h"
#include "edoc_core/inutilizacao_edoc.h"
#include "edoc_kit/edoc_pagina_nfe.h"
#include "edoc_frame/pagina_nfse.h"
#include "edoc_kit/edoc_pagina_ordem_compra.h"
#include "edoc_kit/edoc_pagina_romaneio.h"
#include "edoc_frame/pagina_viagem.h"
#include "edoc_core/consultas_manager_nativo.h"
#include "edoc_core/cores_log.h"
#include "edoc_core/nfe/envio_nfe.h"
#include "edoc_core/relatorios/preferencias_impressao.h"
#include "edoc_frame/pagina_edoc.h"
#include "frame/U_MERVA.h"
#include "frame/host_settings.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/desktop/ini_file.h"
#include "platform/kit/kit.h"
#include "platform/ui/guarded.h"

#include <QDate>
#include <QDir>

QPointer<TF_eDoc_Nativo> F_eDoc_Nativo;

namespace {

using edoc::TipoPagina;

// One INI value read as a number: the default is written when the key is missing or empty, and a
// value that is not a number falls back to the default with a line in the log.
// A missing value gets its default written into the user's own copy of the file: the
// installation's is every user's and may be read-only.
int lerInteiroIni(const desktop::IniFile& ini, const QString& chave, int padrao, IExibirLog& log)
{
    const QString lido = ini.readString(QStringLiteral("NFe"), chave);
    if (lido.isEmpty()) {
        try {
            desktop::IniFile(frame::userConfigFile(QFileInfo(ini.fileName()).fileName()))
                .writeString(QStringLiteral("NFe"), chave, QString::number(padrao));
        } catch (const std::exception& e) {
            log.exibirLog(platform::messageOf(e), edoc::cor::falha());
        }
        return padrao;
    }
    bool ok = false;
    const int valor = lido.toInt(&ok);
    if (ok)
        return valor;
    log.exibirLog(QStringLiteral("O valor \"%1\" de %2 em %3 não é um número: foi usado o padrão %4.")
                      .arg(lido, chave, QDir::toNativeSeparators(ini.fileName()))
                      .arg(padrao),
                  edoc::cor::falha());
    return padrao;
}

} // namespace

TF_eDoc_Nativo::TF_eDoc_Nativo(edoc::ServicosVizinhos servicos_, QWidget* parent)
    : edoc::MolduraEdoc(QStringLiteral("F_eDoc_Nativo"), std::move(servicos_), parent),
      Q_VerificaControle(new db::Query(this)), Q_ParametrosPlugBoleto(new db::Query(this)),
      Q_NotasPlugBoleto(new db::Query(this)), Q_NotaSaidaPlugBoleto(new db::Query(this)),
      m_spdNFe(kit::criarKitNFe()), m_spdCTe(kit::criarKitCTe()), m_spdMDFe(kit::criarKitMDFe())
{
    spdNFe = m_spdNFe.get();
    spdCTe = m_spdCTe.get();
    spdMDFe = m_spdMDFe.get();
    definirPagina(TipoPagina::MDFe, new edoc::PaginaMDFe(*this, *spdMDFe, TabSheetMDFe));
    definirPagina(TipoPagina::NFSe, new edoc::PaginaNFSe(*this, TabSheetNFSe));
    definirPagina(TipoPagina::NFe, new edoc::PaginaNFe(*this, *spdNFe, TabSheetNFe));
    definirPagina(TipoPagina::DFe, new edoc::PaginaDFeNativa(*this, TabSheetDFe));
    definirPagina(TipoPagina::OrdemCompra, new edoc::PaginaOrdemCompra(*this, *spdNFe, TabSheetOrdemCompra));
    definirPagina(TipoPagina::Romaneio, new edoc::PaginaRomaneio(*this, *spdNFe, TabSheetRomaneio));
    auto operacoesCTe = std::make_unique<edoc::OperacoesCTeKit>(*spdCTe, servicos.averbacaoSeguro);
    edoc::OperacoesCTeKit* averbacao = operacoesCTe.get();
    m_operacoesCTe = std::move(operacoesCTe);
    definirPagina(TipoPagina::CTe, new edoc::PaginaCTe(*this, *m_operacoesCTe, TabSheetCTe));
    auto* viagem = new edoc::PaginaViagem(*this, *m_operacoesCTe, TabSheetViagem);
    definirPagina(TipoPagina::Viagem, viagem);
    // The manual endorsement of the ticked CT-e, on both pages.
    criarBotoesAverbarSeguro(
        [averbacao](edoc::PaginaCTeComum& paginaCTe) { averbacao->btnAverbarSeguroClick(paginaCTe); });
    // The trip in view shows its manifests on the MDF-e page.
    viagem->Q_Lista->afterScroll = [this](db::DataSet& lista) {
        if (edoc::PaginaMDFe* mdfe = paginaMDFe())
            mdfe->Q_ViagemAfterScroll(lista);
    };

    Q_VerificaControle->setObjectName(QStringLiteral("Q_VerificaControle"));
    Q_VerificaControle->setSql(sqlVerificaControle());
    Q_VerificaControle->beforeOpen = [this](db::DataSet&) { Q_VerificaControleBeforeOpen(); };
    Q_ParametrosPlugBoleto->setObjectName(QStringLiteral("Q_ParametrosPlugBoleto"));
    Q_ParametrosPlugBoleto->beforeOpen = [this](db::DataSet&) { Visi(); };
    Q_NotasPlugBoleto->setObjectName(QStringLiteral("Q_NotasPlugBoleto"));
    Q_NotaSaidaPlugBoleto->setObjectName(QStringLiteral("Q_NotaSaidaPlugBoleto"));
    FSQLPlugBoleto = Q_ParametrosPlugBoleto->sqlText();
    lerConfiguracaoNFe();
    // The number-disabling dialog's kit route reaches the NF-e component through this manager.
    registrarInutilizacaoKitNFe(this);
}

TF_eDoc_Nativo::~TF_eDoc_Nativo()
{
    if (inutilizacaoKitNFe() == this)
        registrarInutilizacaoKitNFe(nullptr);
}

void TF_eDoc_Nativo::lerConfiguracaoNFe()
{
    const desktop::IniFile ini(frame::configFile(QStringLiteral("nfeConfig.ini")));
    FIntervaloConsultaSefaz = lerInteiroIni(ini, QStringLiteral("IntervaloConsulta"), 5000, *this);
    FNumeroTentativas = lerInteiroIni(ini, QStringLiteral("NumeroTentativas"), 2, *this);
}

// --- the MDF-e page ---------------------------------------------------------------------------

edoc::PaginaMDFe* TF_eDoc_Nativo::paginaMDFe() const
{
    return qobject_cast<edoc::PaginaMDFe*>(&pagina(TipoPagina::MDFe));
}

bool TF_eDoc_Nativo::paginaMDFeAtiva() const
{
    return paginaAtiva(TipoPagina::MDFe);
}

db::Query* TF_eDoc_Nativo::selecionarMDFe()
{
    edoc::PaginaMDFe* mdfe = paginaMDFe();
    return mdfe ? mdfe->selecionarMDFe() : nullptr;
}

bool TF_eDoc_Nativo::documentoEmMDFeAtivo(double id_cte, double id_nota_fiscal)
{
    edoc::PaginaMDFe* mdfe = paginaMDFe();
    return mdfe && mdfe->documentoEmMDFeAtivo(id_cte, id_nota_fiscal);
}

void TF_eDoc_Nativo::exibirMDFeRomaneioViagem(int sequencial_romaneio, int id_cte_viagem)
{
    if (edoc::PaginaMDFe* mdfe = paginaMDFe())
        mdfe->exibirMDFeRomaneioViagem(sequencial_romaneio, id_cte_viagem);
}

// --- routines of the pages still to come --------------------------------------------------------

void TF_eDoc_Nativo::Visi()
{
    const bool romaneio = paginaAtiva(TipoPagina::Romaneio);
    const bool notas = paginaAtiva(TipoPagina::NFe);
    if (!romaneio && !notas)
        return;
    // Each opening starts from the design-time text, so the order is never appended twice.
    Q_ParametrosPlugBoleto->setSqlText(FSQLPlugBoleto);
    const int chave = romaneio ? 9 : 10;
    db::Query& origem = romaneio ? *Q_NotasPlugBoleto : *Q_NotaSaidaPlugBoleto;
    const QString campo =
        romaneio ? QStringLiteral("sequencial_nota_saida") : QStringLiteral("SEQUENCIAL_TITULO_RECEBER");
    LimpaClausulaIn(chave);
    if (!origem.active())
        origem.open();
    for (origem.first(); !origem.eof(); origem.next())
        InsereClausulaIn(chave, origem.fieldByName(campo).asFloat());
    const QStringList blocos{QStringLiteral("CRITERIO-00"), QStringLiteral("CRITERIO-01")};
    Ativa_Desativa_BlocoSQL(*Q_ParametrosPlugBoleto, blocos, false);
    Ativa_Desativa_BlocoSQL(*Q_ParametrosPlugBoleto,
                            {romaneio ? QStringLiteral("CRITERIO-01") : QStringLiteral("CRITERIO-00")}, true);
    Q_ParametrosPlugBoleto->addSql(QStringLiteral(" ORDER BY T.NOTA_SAIDA, T.SEQUENCIAL_TITULO_RECEBER "));
    Q_ParametrosPlugBoleto->paramByName(QStringLiteral("OPCAO_VALOR")).setAsInteger(0);
    Q_ParametrosPlugBoleto->paramByName(QStringLiteral("DATA_BASE")).setAsDate(QDate::currentDate());
}

void TF_eDoc_Nativo::Q_VerificaControleBeforeOpen()
{
    const db::DataSet* romaneio = pagina(TipoPagina::Romaneio).queryPrincipal();
    const db::Field* saida = romaneio && romaneio->active() && !romaneio->isEmpty()
                                 ? romaneio->findField(QStringLiteral("SEQUENCIAL_NOTA_SAIDA"))
                                 : nullptr;
    ::Q_VerificaControleBeforeOpen(*Q_VerificaControle, saida ? saida->value() : QVariant());
}

void TF_eDoc_Nativo::previewAbastecimentoViagem(bool p_imprimir)
{
    imprimirAbastecimentoViagem(p_imprimir);
}

void TF_eDoc_Nativo::enviar_nfeEpec_completo(db::DataSet& q_notas)
{
    TFormaEmissao forma;
    obterFormaEmissao(forma);
    ConfiguracaoEnvioNFe configuracao;
    configuracao.descricaoFormaEmissao = forma.descricao;
    configuracao.opcoesTX2.rotuloAmbiente = ambiente();
    configuracao.opcoesTX2.log = this;
    configuracao.opcoesTX2.impressora = impressoraEdocUsuario();
    configuracao.voltarModoNormal = [this](double id) { setarFormaEmissaoNFe(int(id), 1); };
    EnvioNFe(*spdNFe, *this, configuracao).enviar_nfeEpec_completo(q_notas);
}
