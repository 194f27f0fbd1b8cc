#include "standin/host/sefaz_demo_comum.h"

#include "edoc_core/U_ControleTipoDocumento.h"
#include "frame/host_settings.h"
#include "platform/core/error.h"
#include "platform/db/connection.h"
#include "platform/db/params.h"
#include "platform/kit/componentes.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

namespace host::sefaz_demo {

db::Params parametroInteiro(const QString& nome, int valor)
{
    db::Params params;
    params.add(nome).setAsInteger(valor);
    return params;
}

void usarEmpresa(db::Connection& conexao, int empresa)
{
    db::Params params;
    params.add(QStringLiteral("EMPRESA")).setAsInteger(empresa);
    conexao.execute(QStringLiteral("BEGIN MERVA.PKG_MERVA.SET_EMPRESA(:EMPRESA); END;"), params);
    carregarParametrosEmpresa(empresa);
}

void configurarComponente(kit::IComponenteKit& componente, const QTemporaryDir& pasta, const QString& arquivoIni)
{
    const QString ini = pasta.filePath(arquivoIni);
    QFile::remove(ini);
    if (!QFile::copy(frame::configFile(arquivoIni), ini))
        throw platform::Error(QStringLiteral("o kit não está configurado (%1)").arg(arquivoIni));
    {
        QSettings configuracao(ini, QSettings::IniFormat);
        configuracao.remove(QStringLiteral("Sefaz/AutoridadesCertificadoras"));
        configuracao.sync();
    }
    const ParametrosEmpresa& parametros = parametrosEmpresa();
    componente.setAtualizarArquivoServidores(false);
    componente.LoadConfig(ini);
    componente.setCNPJ(parametros.CNPJ);
    componente.setUF(parametros.UF);
    componente.setCaminhoCertificado(parametros.CaminhoCertificado);
    componente.setSenhaCertificado(parametros.SenhaCertificado);
}

QString cnpjDaChave(const QString& chave)
{
    return chave.mid(6, 14);
}

bool chaveDaEmpresaAtual(const QString& chave)
{
    return cnpjDaChave(chave) == QString(parametrosEmpresa().CNPJ).remove(QRegularExpression(QStringLiteral("\\D")));
}

} // namespace host::sefaz_demo
