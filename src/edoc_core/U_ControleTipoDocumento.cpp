#include "edoc_core/U_ControleTipoDocumento.h"

#include "frame/host_settings.h"
#include "platform/core/error.h"
#include "platform/db/field.h"
#include "platform/db/query.h"
#include "platform/kit/componentes.h"

#include <QDir>
#include <QFileInfo>
#include <map>

namespace {

ParametrosEmpresa& parametrosDaUnidade()
{
    static ParametrosEmpresa parametros;
    return parametros;
}

std::map<ModoGerenciador, CriadorGerenciador>& criadores()
{
    static std::map<ModoGerenciador, CriadorGerenciador> registro;
    return registro;
}

// The company parameter query of both readers; only the first row counts, null columns and a
// missing row read as empty texts.
ParametrosEmpresa lerParametros(double codigoEmpresa)
{
    db::Query query;
    query.setSqlText(QStringLiteral(
        "SELECT /*PRG#5003*/ E.UF, E.CGC AS CNPJ, P.ARQUIVO_SERVIDORES_HOM AS ArquivoServidoresHom, "
        "P.ARQUIVO_SERVIDORES_PROD AS ArquivoServidoresProd, P.DIRETORIO_ESQUEMAS AS DiretorioEsquemas, "
        "P.DIRETORIO_TEMPLATES AS DiretorioTemplates, P.DIRETORIO_LOG AS DiretorioLog, "
        "P.DIRETORIO_XML_DEST AS Destinatario, P.TIPO_CERTIFICADO AS TipoCertificado, "
        "P.CAMINHO_CERTIFICADO AS CaminhoCertificado, P.SENHA_CERTIFICADO AS SenhaCertificado, "
        "P.IDENTIFICACAO_AMBIENTE_NFE AS Ambiente, P.MENSAGEIRO, ES.FUSO_HORARIO, P.ARQUIVO_LOGO "
        "FROM MERVA_NFE.PARAMETROS P "
        "JOIN MERVA_FIS.EMPRESA E ON E.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
        "LEFT JOIN MERVA_MAT.ESTADO ES ON E.UF = ES.UF "
        "WHERE P.CODIGO_EMPRESA = :P_CODIGO_EMPRESA"));
    query.paramByName(QStringLiteral("P_CODIGO_EMPRESA")).setAsFloat(codigoEmpresa);
    query.open();
    ParametrosEmpresa lidos;
    if (!query.isEmpty()) {
        const auto texto = [&query](const char* campo) {
            return query.fieldByName(QString::fromLatin1(campo)).asString();
        };
        lidos.MENSAGEIRO = texto("MENSAGEIRO");
        lidos.CNPJ = texto("CNPJ");
        lidos.UF = texto("UF");
        lidos.CaminhoCertificado = texto("CaminhoCertificado");
        lidos.SenhaCertificado = texto("SenhaCertificado");
        lidos.arquivo_logo = texto("ARQUIVO_LOGO");
    }
    query.close();
    return lidos;
}

QString nomeModo(ModoGerenciador modo)
{
    return modo == ModoGerenciador::Servidor ? QStringLiteral("servidor de documentos fiscais")
                                             : QStringLiteral("kit de documentos fiscais");
}

// Steps common to the three components: the INI (the user's own, else the installation's beside
// the host executable), the company's data, and the logo only when there is one.
bool configurarComponente(kit::IComponenteKit& componente, const QString& arquivoIni)
{
    const QString caminho = frame::configFile(arquivoIni);
    if (!QFileInfo(caminho).isFile())
        return false;
    const ParametrosEmpresa& parametros = parametrosDaUnidade();
    componente.setAtualizarArquivoServidores(false);
    componente.LoadConfig(caminho);
    componente.setCNPJ(parametros.CNPJ);
    componente.setUF(parametros.UF);
    componente.setCaminhoCertificado(parametros.CaminhoCertificado);
    componente.setSenhaCertificado(parametros.SenhaCertificado);
    if (!parametros.arquivo_logo.isEmpty())
        componente.setLogotipoEmitente(parametros.arquivo_logo);
    return true;
}

void avisarSemConfiguracao(const GerenciadorCriado& criado, const QString& arquivoIni, const QString& componente)
{
    if (criado.exibirLog)
        criado.exibirLog(QStringLiteral("Arquivo de configuração \"%1\" não encontrado em %2 nem em %3: o componente "
                                        "%4 do kit não foi configurado e suas operações não funcionarão.")
                             .arg(arquivoIni, QDir::toNativeSeparators(frame::userConfigFolder()),
                                  QDir::toNativeSeparators(frame::hostFolder()), componente));
}

} // namespace

void carregarParametrosEmpresa(double codigoEmpresa)
{
    parametrosDaUnidade() = lerParametros(codigoEmpresa);
}

const ParametrosEmpresa& parametrosEmpresa()
{
    return parametrosDaUnidade();
}

void limparParametrosEmpresa()
{
    parametrosDaUnidade() = ParametrosEmpresa();
}

QString retornaMensageiroEmpresa(int codigoEmpresa)
{
    return lerParametros(codigoEmpresa).MENSAGEIRO;
}

bool configurarComponenteNFe(kit::IKitNFe& spdNFe)
{
    return configurarComponente(spdNFe, QStringLiteral("nfeConfig.ini"));
}

bool configurarComponenteCTe(kit::IKitCTe& spdCTe)
{
    return configurarComponente(spdCTe, QStringLiteral("cteConfig.ini"));
}

bool configurarComponenteMDFe(kit::IKitMDFe& spdMDFe)
{
    return configurarComponente(spdMDFe, QStringLiteral("mdfeConfig.ini"));
}

void registrarCriadorGerenciador(ModoGerenciador modo, CriadorGerenciador criador)
{
    if (criador)
        criadores()[modo] = std::move(criador);
    else
        criadores().erase(modo);
}

bool criadorGerenciadorRegistrado(ModoGerenciador modo)
{
    return criadores().count(modo) > 0;
}

void criarGerenciadorEdoc(quint8 /*tipo*/, IImplementsEdoc*& gerenciador, double codigoEmpresa)
{
    carregarParametrosEmpresa(codigoEmpresa);
    // Only the exact "M" selects the server: "m", " M" and the empty text are kit mode.
    const ModoGerenciador modo =
        parametrosDaUnidade().MENSAGEIRO == QLatin1String("M") ? ModoGerenciador::Servidor : ModoGerenciador::Kit;
    const auto criador = criadores().find(modo);
    if (criador == criadores().end())
        throw platform::Error(QStringLiteral("O gerenciador de documentos eletrônicos pelo %1 não está disponível "
                                             "nesta instalação.")
                                  .arg(nomeModo(modo)));
    const GerenciadorCriado criado = criador->second();
    if (!criado.gerenciador)
        throw platform::Error(
            QStringLiteral("O gerenciador de documentos eletrônicos pelo %1 não pôde ser criado.").arg(nomeModo(modo)));
    if (modo == ModoGerenciador::Kit) {
        if (criado.spdNFe && !configurarComponenteNFe(*criado.spdNFe))
            avisarSemConfiguracao(criado, QStringLiteral("nfeConfig.ini"), QStringLiteral("NF-e"));
        if (criado.spdCTe && !configurarComponenteCTe(*criado.spdCTe))
            avisarSemConfiguracao(criado, QStringLiteral("cteConfig.ini"), QStringLiteral("CT-e"));
        if (criado.spdMDFe && !configurarComponenteMDFe(*criado.spdMDFe))
            avisarSemConfiguracao(criado, QStringLiteral("mdfeConfig.ini"), QStringLiteral("MDF-e"));
    }
    gerenciador = criado.gerenciador;
}
