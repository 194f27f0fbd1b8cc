#include "edoc_core/cte/envio_cte.h"

#include "cte_fixture.h"
#include "edoc_core/chave_forma_emissao.h"
#include "edoc_core/cte/situacao_cte.h"
#include "platform/kit/identificacao.h"
#include "platform/kit/trechos_xml.h"
#include "platform/kit/validacao_esquema.h"
#include "standin/services/sefaz/sefaz_simulada.h"

#include <gtest/gtest.h>

// A CT-e issued in EPEC and in FS-DA, from the send to its authorisation by the authority's
// stand-in: the mode's code written as the layout's tpEmis and in the key, the contingency's time
// and reason in the CT-e, registered at the send and transmitted as signed by the resolve.
namespace {

const QString kMotivo = QStringLiteral("SEFAZ PR fora do ar desde as 13h");

struct ModoCTe
{
    const char* nome;
    kit::ModoCTe modo;
    short codigo; // the CT-e list's code, stored in FORMA_EMISSAO
    const char* descricao;
    int tpEmis;   // the layout's
    // The authority's service the registration reached (none for FS-DA, which the kit keeps).
    const char* servico;
};

const ModoCTe kModos[] = {
    {"Epec", kit::ModoCTe::moEPEC, 2, "EPEC", 4, "CTeRecepcaoEventoV4"},
    {"FsDa", kit::ModoCTe::moFSDA, 5, "FS-DA", 5, nullptr},
};

class ContingenciaCTe : public CTeFixture, public ::testing::WithParamInterface<ModoCTe>
{
};

TEST_P(ContingenciaCTe, TheCTeIsRegisteredAtTheSendAndAuthorisedUnderItsModesKeyOnResolve)
{
    const ModoCTe& modo = GetParam();
    m_kitCTe->setModoOperacao(modo.modo);
    OpcoesEnvioCTe opcoes;
    opcoes.formaEmissao = {modo.codigo, QString::fromLatin1(modo.descricao)};
    opcoes.motivoContingencia = kMotivo;
    const TRetornoManager registro = enviarCTe({501}, opcoes);
    const QString log = m_log.textos().join(QLatin1Char('\n'));

    EXPECT_EQ(colunaCTe("SITUACAO", 501).toString(), QStringLiteral("P")) << log.toStdString();
    EXPECT_EQ(colunaCTe("FORMA_EMISSAO", 501).toInt(), modo.codigo);
    EXPECT_EQ(registro.descricaoRetorno, QStringLiteral("CTe emitido em Contingência ") + QLatin1String(modo.descricao));
    // The result line names the kind (FS-DA green without its code, EPEC with it).
    EXPECT_TRUE(log.contains(QStringLiteral("CTe emitido em Contingência ") + QLatin1String(modo.descricao)))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("NFe emitida")));
    // The key, stored before the CT-e was built, names the layout's issue mode.
    const QString chave = colunaCTe("CHAVE_ACESSO", 501).toString();
    EXPECT_EQ(chave, chaveComFormaEmissao(kChave501, modo.tpEmis));
    EXPECT_EQ(chave.mid(34, 1), QString::number(modo.tpEmis));
    EXPECT_EQ(chave.right(1).toInt(), kit::digitoChave(chave.left(43)));
    // Nothing authorised yet: the EPEC registered by its event, FS-DA by nobody but the kit.
    EXPECT_TRUE(m_sefaz.inspecao().atendimentos(QStringLiteral("CTeRecepcaoSincV4")).isEmpty());
    if (modo.servico) {
        const standin::sefaz::Atendimento epec = m_sefaz.inspecao().atendimentos(QLatin1String(modo.servico)).value(0);
        EXPECT_EQ(epec.autorizador, QStringLiteral("EPEC"));
        EXPECT_TRUE(epec.mensagem.contains(QStringLiteral("<tpEvento>110113</tpEvento>")));
        EXPECT_TRUE(epec.mensagem.contains(QStringLiteral("<xJust>") + kMotivo + QStringLiteral("</xJust>")));
        EXPECT_TRUE(kit::validarEsquema(epec.resposta, kit::esquema::kRetEventoCTe).isEmpty()) << qPrintable(epec.resposta);
    }
    EXPECT_EQ(m_sefaz.inspecao().estado(chave).existe, modo.servico != nullptr);
    const QString assinado = colunaCTe("ARQUIVO_CTE", 501).toString();
    ASSERT_FALSE(cteContingenciaPendente(501).isEmpty()) << assinado.left(300).toStdString();

    m_kitCTe->setModoOperacao(kit::ModoCTe::moNormal);
    m_log.linhas.clear();
    TRetornoManager resolvido;
    EnvioCTe(*m_kitCTe, m_log).resolverCTe(501, chave, resolvido);

    EXPECT_EQ(colunaCTe("SITUACAO", 501).toString(), QStringLiteral("A")) << m_log.textos().join(QLatin1Char('\n')).toStdString();
    const standin::sefaz::EstadoDocumento autoridade = m_sefaz.inspecao().estado(chave);
    EXPECT_EQ(autoridade.situacao, QStringLiteral("AUTORIZADO"));
    EXPECT_EQ(colunaCTe("NUMERO_PROTOCOLO", 501).toString(), autoridade.nProt);
    const QString xml = colunaCTe("ARQUIVO_CTE", 501).toString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<cteProc")));
    // The very CT-e its DACTE was printed from.
    EXPECT_TRUE(xml.contains(kit::trechosDoElemento(assinado, QStringLiteral("SignatureValue")).value(0)));
    EXPECT_EQ(kit::textoDoElemento(xml, QStringLiteral("tpEmis")), QString::number(modo.tpEmis));
    EXPECT_TRUE(xml.contains(QStringLiteral("<xJust>") + kMotivo + QStringLiteral("</xJust>")));
    EXPECT_TRUE(kit::textoDoElemento(xml, QStringLiteral("dhCont")).endsWith(QStringLiteral("-03:00")));
}

INSTANTIATE_TEST_SUITE_P(Modos, ContingenciaCTe, ::testing::ValuesIn(kModos),
                         [](const auto& info) { return std::string(info.param.nome); });

// Every contingency of the CT-e states its reason, which the EPEC event and the layouts carry.
TEST_F(ContingenciaCTe, EveryContingencyButTheNffRegimeAsksForTheReason)
{
    for (const auto& [codigo, descricao, pede] :
         {std::tuple{2, "EPEC", true}, {5, "FS-DA", true}, {7, "SVC-RS", true}, {8, "SVC-SP", true}, {3, "NFF", false},
          {1, "Normal", false}}) {
        OpcoesEnvioCTe opcoes;
        opcoes.formaEmissao = {short(codigo), QString::fromLatin1(descricao)};
        const QStringList avisos = verificaSelecaoEnvioCTe(QStringLiteral("E"), selecionarCTe({501}), opcoes);
        EXPECT_EQ(avisos.contains(QStringLiteral("Atenção! Informe o motivo da Contingência para prosseguir! ")), pede)
            << descricao;
    }
}

} // namespace
